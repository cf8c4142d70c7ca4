// Letters of the PC's code page compared regardless of case: every search and the
// index cross-check upper-case both sides with this one mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace taltu {

// The byte's upper-case letter: a-z as A-Z, and each lower-case letter of code page 437
// whose upper-case letter is in the code page too (é as É, ü as Ü, ñ as Ñ, σ as Σ, ...).
// Every other byte, and letters such as á whose capital the code page lacks, unchanged.
char Cp437Upper(char c);

// The text with Cp437Upper applied to each byte.
std::string Cp437UpperText(std::string_view text);

// Whether field holds text, or begins with it, letters compared regardless of case.
bool ContainsIgnoringCase(std::string_view field, std::string_view text);
bool StartsWithIgnoringCase(std::string_view field, std::string_view text);
// Whether both are the same text, letters compared regardless of case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// One text looked for in many fields, as ContainsIgnoringCase looks: upper-cased once,
// and each field passed over with the mapping at hand, for a scan of every user.
class CaseFoldedSearch {
 public:
  explicit CaseFoldedSearch(std::string_view text);
  bool In(std::string_view field) const;

 private:
  std::string folded_;
  const char* upper_;  // the 256 bytes of the mapping
  // The bytes that upper-case to the text's first letter, each repeated over a word,
  // when there are one or two of them (a letter and its small one): eight places of a
  // field told apart at once.
  bool twoOrFewer_ = false;
  std::uint64_t firstA_ = 0;
  std::uint64_t firstB_ = 0;
};

// Where a text field lies in a record: its first byte and its width.
struct FieldPlace {
  std::size_t offset = 0;
  std::size_t width = 0;
};

// One text looked for in the same fields of many records of one size, as CaseFoldedSearch
// looks in each field: whether any of them holds it. The places where a match could
// start (inside a field, the whole text before the field's end) are worked out once;
// the record is then taken sixteen bytes at a time, each test marking the bytes at those
// places that are one of the (at most two) bytes upper-casing to the text's first letter,
// and only a marked place is compared whole. No copy and no decoding of the record.
class RecordFieldsSearch {
 public:
  RecordFieldsSearch(std::string_view text, std::span<const FieldPlace> fields, std::size_t recordSize);
  // record: the recordSize bytes of one record.
  bool In(const std::uint8_t* record) const { return FirstIn(record, 1) == 0; }
  // records: count records side by side. The first that holds the text, or count.
  std::size_t FirstIn(const std::uint8_t* records, std::size_t count) const;

 private:
  bool InEachField(const std::uint8_t* record) const;

  static constexpr std::size_t kLanes = 16;
  // Sixteen bytes of the record from offset, and which of them are places a match can
  // start at (0xFF) or not (0).
  struct Stretch {
    std::size_t offset = 0;
    std::uint8_t starts[kLanes] = {};
  };

  CaseFoldedSearch search_;
  std::vector<FieldPlace> fields_;
  std::size_t recordSize_;
  std::string folded_;
  const char* upper_;
  bool inEachField_ = true;  // the text or the record does not suit the stretches
  std::uint8_t firstA_ = 0;
  std::uint8_t firstB_ = 0;
  std::vector<Stretch> stretches_;
};

}  // namespace taltu
