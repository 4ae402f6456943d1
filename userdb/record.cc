#include "userdb/record.h"

#include <cstdlib>
#include <cstring>

namespace nas::userdb {

namespace {

// Writable storage because the fields are char *; nothing ever writes it.
char g_empty_marker[1] = {'\0'};

bool owns(const char *field) { return field != nullptr && field != g_empty_marker; }

}  // namespace

#define KELVIX_FIELD(name) TextField{#name, &Address_Book_Info::name}

const std::array<TextField, kTextFieldCount> &text_fields() {
  static constexpr std::array<TextField, kTextFieldCount> fields = {
      KELVIX_FIELD(FN),         KELVIX_FIELD(N),       KELVIX_FIELD(NICKNAME), KELVIX_FIELD(PHOTO),
      KELVIX_FIELD(BDAY),       KELVIX_FIELD(ADR),     KELVIX_FIELD(TEL),      KELVIX_FIELD(EMAIL),
      KELVIX_FIELD(MAILER),     KELVIX_FIELD(IM),      KELVIX_FIELD(TZ),       KELVIX_FIELD(GEO),
      KELVIX_FIELD(TITLE),      KELVIX_FIELD(ROLE),    KELVIX_FIELD(LOGO),     KELVIX_FIELD(AGENT),
      KELVIX_FIELD(ORG),        KELVIX_FIELD(NOTE),    KELVIX_FIELD(PRODID),   KELVIX_FIELD(REV),
      KELVIX_FIELD(SORTSTRING), KELVIX_FIELD(SOUND),   KELVIX_FIELD(UUID),     KELVIX_FIELD(URL),
      KELVIX_FIELD(VERSION),    KELVIX_FIELD(CLASS),   KELVIX_FIELD(KEY),      KELVIX_FIELD(passwd),
      KELVIX_FIELD(member),     KELVIX_FIELD(expire),  KELVIX_FIELD(notification)};
  return fields;
}

#undef KELVIX_FIELD

char *empty_marker() { return g_empty_marker; }

void init_record(Address_Book_Info &record) {
  record.type = 0;
  record.uid = -1;
  for (const TextField &f : text_fields()) record.*f.member = nullptr;
}

void fill_null_fields(Address_Book_Info &record) {
  for (const TextField &f : text_fields())
    if (record.*f.member == nullptr) record.*f.member = g_empty_marker;
}

void free_record(Address_Book_Info &record) {
  for (const TextField &f : text_fields()) {
    char *&field = record.*f.member;
    if (owns(field)) {
      std::free(field);
      field = nullptr;
    }
  }
}

char *copy_text(char *old, const char *text) {
  if (text == nullptr) {
    if (owns(old)) std::free(old);
    return nullptr;
  }
  const std::size_t size = std::strlen(text) + 1;
  char *copy;
  if (owns(old)) {
    copy = static_cast<char *>(std::realloc(old, size));
    if (copy == nullptr) std::free(old);
  } else {
    copy = static_cast<char *>(std::calloc(size, 1));
  }
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace nas::userdb
