/*
 * Result codes of libKelvix_NAS.
 *
 * Conventions: every operation that can fail returns a signed 32-bit int,
 * 0 (NAS_OK) on success or one of the negative codes below. Counting queries
 * return the count (0 or more) and the same negative codes on failure.
 * The numbers are part of the interface and never change.
 */
#ifndef KELVIX_RESULT_H
#define KELVIX_RESULT_H

#define NAS_OK 0
#define NAS_ERR_FAIL (-1)
#define NAS_ERR_BAD_ARG (-2)
#define NAS_ERR_OPEN (-3)
#define NAS_ERR_READ (-4)
#define NAS_ERR_NOT_EXIST (-6)
#define NAS_ERR_EXEC (-7)
#define NAS_ERR_EXISTS (-8)
#define NAS_ERR_BUFFER_TOO_SMALL (-9)
#define NAS_ERR_NO_MEMORY (-10)
#define NAS_ERR_INVALID (-11)
#define NAS_ERR_NO_USER (-12)
#define NAS_ERR_RESERVED_USER (-15)
#define NAS_ERR_RESERVED_GROUP (-16)
#define NAS_ERR_NO_ID (-17)
#define NAS_ERR_WRONG_PASSWORD (-19)
#define NAS_ERR_DB (-20)
#define NAS_ERR_NO_SHADOW (-21)
#define NAS_ERR_DB_INSERT (-23)
#define NAS_ERR_ILLEGAL_NAME (-24)
#define NAS_ERR_EMPTY_NAME (-25)
#define NAS_ERR_DOMAIN_ACCOUNT (-26)
#define NAS_ERR_DB_DELETE (-27)
#define NAS_ERR_DB_UPDATE (-28)
#define NAS_ERR_TOO_MANY_USERS (-30)
#define NAS_ERR_NOT_LOCAL_USER (-36)
#define NAS_ERR_NOT_LOCAL_GROUP (-37)
#define NAS_ERR_OUT_OF_RANGE (-51)
#define NAS_ERR_PASSWORD_EXPIRED (-52)
#define NAS_ERR_ACCOUNT_EXPIRED (-53)

#endif /* KELVIX_RESULT_H */
