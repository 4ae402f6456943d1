#include "userdb/record.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace nas::userdb {

namespace {

// Writable storage because the fields are char *; nothing ever writes it.
char g_empty_marker[1] = {'\0'};

bool owns(const char *field) { return field != nullptr && field != g_empty_marker; }

}  // namespace

#define KELVIX_FIELD(name) TextField{#name, &Address_Book_Info::name},

const std::array<TextField, kTextFieldCount> &text_fields() {
  static constexpr std::array<TextField, kTextFieldCount> fields = {ADDRESS_BOOK_INFO_TEXT_FIELDS(KELVIX_FIELD)};
  return fields;
}

#undef KELVIX_FIELD

// The field list and the struct must agree: 31 pointers from FN to the end.
#define KELVIX_COUNT(name) +1
static_assert(0 ADDRESS_BOOK_INFO_TEXT_FIELDS(KELVIX_COUNT) == kTextFieldCount);
#undef KELVIX_COUNT
static_assert(sizeof(Address_Book_Info) == offsetof(Address_Book_Info, FN) + kTextFieldCount * sizeof(char *));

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
  // A fresh block, and the old one freed only after the copy: `text` may
  // lie inside `old` (the field's own text, or its tail).
  char *copy = nullptr;
  if (text != nullptr) {
    const std::size_t size = std::strlen(text) + 1;
    copy = static_cast<char *>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
  }
  if (owns(old)) std::free(old);
  return copy;
}

void OwnedRecord::set(char *Address_Book_Info::*field, const char *text) {
  info.*field = copy_text(info.*field, text);
  if (info.*field == nullptr && text != nullptr) throw std::bad_alloc();
}

}  // namespace nas::userdb
