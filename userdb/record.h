// The in-memory record of one account row and the ownership rule of its
// text fields: null, a heap string owned by the record, or the one shared
// empty marker, which is never freed nor reallocated.
#pragma once

#include <kelvix/userdb.h>

#include <array>
#include <cstddef>

namespace nas::userdb {

inline constexpr std::size_t kTextFieldCount = 31;

// A text field: its column name and where it lives in the record.
struct TextField {
  const char *column;
  char *Address_Book_Info::*member;
};

// The 31 text fields in column order (columns 2 to 32).
const std::array<TextField, kTextFieldCount> &text_fields();

void init_record(Address_Book_Info &record);
void fill_null_fields(Address_Book_Info &record);
void free_record(Address_Book_Info &record);

// The copy rule: returns a heap copy of `text` for the field that held
// `old`, which is freed afterwards unless it is null or the marker (`text`
// may point into it). Null for a null text or when memory runs out.
char *copy_text(char *old, const char *text);

// A record that frees its heap fields when it goes.
class OwnedRecord {
 public:
  OwnedRecord() { init_record(info); }
  ~OwnedRecord() { free_record(info); }
  OwnedRecord(const OwnedRecord &) = delete;
  OwnedRecord &operator=(const OwnedRecord &) = delete;

  // Stores a copy of `text` in `field` by the copy rule (a null text makes
  // it null). std::bad_alloc when memory runs out.
  void set(char *Address_Book_Info::*field, const char *text);

  Address_Book_Info info{};
};

}  // namespace nas::userdb
