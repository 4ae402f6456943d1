/*
 * Export marker of the Kelvix NAS libraries.
 *
 * Everything is built with hidden visibility; only declarations marked
 * KELVIX_API are part of the binary interface.
 */
#ifndef KELVIX_EXPORT_H
#define KELVIX_EXPORT_H

#if defined(__GNUC__)
#define KELVIX_API __attribute__((visibility("default")))
#else
#define KELVIX_API
#endif

#ifdef __cplusplus
#define KELVIX_BEGIN_DECLS extern "C" {
#define KELVIX_END_DECLS }
#else
#define KELVIX_BEGIN_DECLS
#define KELVIX_END_DECLS
#endif

#endif /* KELVIX_EXPORT_H */
