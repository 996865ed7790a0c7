#pragma once
// How an index learns the key of a record. An index file stores only expression texts; a
// KeyMakerFactory turns a tag's texts into a KeyMaker (normally by compiling them against the
// table's fields, see expr_key_maker.h). Tests and tools may supply simpler factories.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/record_view.h"

namespace xbase {

// The type and length of the keys an expression gives ('C', 'N', 'D' or 'L').
struct KeyShape {
    char type = 'C';
    int length = 0;
};

// Computes one tag's key for a record.
class KeyMaker {
  public:
    virtual ~KeyMaker() = default;
    // The key bytes at the tag's full key length, or nothing when the FOR condition excludes
    // the record. Throws xbase::Error (ExpressionError) when the expression cannot be evaluated.
    virtual std::optional<std::string> keyOf(const RecordView& record) const = 0;
};

class KeyMakerFactory {
  public:
    virtual ~KeyMakerFactory() = default;
    // Type and natural length of the keys of `keyExpression` (character keys: the length on the
    // blank record). Throws ExpressionError when the text does not compile.
    virtual KeyShape shapeOf(std::string_view keyExpression) const = 0;
    // A maker for a tag whose keys are `shape` (for an existing tag: the stored key length);
    // `forExpression` is "" when the tag has no condition.
    virtual std::unique_ptr<KeyMaker> make(std::string_view keyExpression,
                                           std::string_view forExpression,
                                           KeyShape shape) const = 0;
};

// A record given as raw bytes, for computing keys of records that are not current in a table
// (the image before a write, records read during a rebuild). Memo texts are not available: a
// key expression over a memo field sees an empty text.
class RawRecordView : public RecordView {
  public:
    // `bytes` must outlive the view.
    RawRecordView(std::uint32_t recno, std::string_view bytes) : recno_(recno), bytes_(bytes) {}
    std::string_view recordBytes() const override { return bytes_; }
    std::string memoText(int) const override { return {}; }
    std::uint32_t recordNumber() const override { return recno_; }

  private:
    std::uint32_t recno_;
    std::string_view bytes_;
};

// Consecutive records end to end: `count` records of `recordLength` bytes each.
struct RecordRun {
    std::string_view bytes;
    std::size_t recordLength = 0;
    std::uint32_t count = 0;
};

// The records of a table, read in bulk when a tag is built.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    virtual std::uint32_t recordCount() = 0;
    // Record `recno` (1-based) as stored, deletion flag first. The view stays valid until the
    // next call.
    virtual std::string_view record(std::uint32_t recno) = 0;
    // The records from `first` on (at least one, at most `most`; REQUIRES first <=
    // recordCount()), each as record() gives it. The view stays valid until the next call.
    // Sources that can read many records in one go override it; this one reads one.
    virtual RecordRun records(std::uint32_t first, std::uint32_t most) {
        (void)most;
        const std::string_view one = record(first);
        return RecordRun{one, one.size(), 1};
    }
    // The length of every record, for sizing the runs asked for; 0 when not known.
    virtual std::size_t recordLength() { return 0; }
};

}  // namespace xbase
