// Moving the cursor: natural order, index orders, deleted-record visibility, filter, scope and
// seek.

#include <cstring>

#include "xbase/dbf/dbf_table.h"
#include "xbase/error.h"

namespace xbase {

namespace {

// The 8-byte key of a number or date in both index formats: an IEEE double, big-endian, with
// the sign bit flipped for values >= 0 and every bit inverted for negative ones, so that keys
// compare as unsigned bytes in numeric order.
std::string numberKey(double value) {
    if (value == 0)
        value = 0;  // -0.0 sorts as 0
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits & (std::uint64_t{1} << 63)) ? ~bits : bits | (std::uint64_t{1} << 63);
    std::string key(8, '\0');
    for (int i = 0; i < 8; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * (7 - i))) & 0xFF);
    return key;
}

bool startsWith(const std::string& key, const std::string& prefix) {
    return key.compare(0, prefix.size(), prefix) == 0;
}

// Byte order of key prefixes (std::string compares as unsigned bytes).
int comparePrefix(const std::string& key, const std::string& prefix) {
    return key.compare(0, prefix.size(), prefix);
}

}  // namespace

void DbfTable::setOrder(Order* order) {
    checkOpen();
    post();
    // Navigation keeps the position in the current order up to date: asking for that order
    // again changes nothing.
    if (order == order_ && (position_ || eof_))
        return;
    order_ = order;
    position_.reset();
    if (order_ && !eof_)
        positionOnRecord();
}

bool DbfTable::visible() const {
    if (!showDeleted_ && record_[0] == '*')
        return false;
    return !filter_ || filter_(*this);
}

void DbfTable::setEof() {
    recno_ = count_ + 1;
    record_ = blank_;
    eof_ = true;
    position_.reset();
}

// Loads `recno` and tells whether navigation may stop there.
bool DbfTable::loadVisible(std::uint32_t recno, bool backward) {
    readRecord(recno, backward);
    recno_ = recno;
    return visible();
}

// Natural order: from `from` in direction `step` to the first visible record, else eof.
void DbfTable::naturalScan(std::uint32_t from, int step) {
    for (std::int64_t r = from; r >= 1 && r <= count_; r += step) {
        if (loadVisible(static_cast<std::uint32_t>(r), step < 0)) {
            eof_ = false;
            return;
        }
    }
    setEof();
}

void DbfTable::positionOnRecord() {
    const auto key = order_->keyOf(recno_, record_);
    if (key)
        position_ = KeyEntry{*key, recno_};
    else
        position_.reset();
}

bool DbfTable::inScope(const std::string& key) const {
    if (!scoped_)
        return true;
    if (!scopeLow_.empty() && comparePrefix(key, scopeLow_) < 0)
        return false;
    return scopeHigh_.empty() || comparePrefix(key, scopeHigh_) <= 0;
}

// The first entry of the order inside the scope (visibility not checked).
std::optional<KeyEntry> DbfTable::scopeFirst() {
    const std::string& start = order_->descending() ? scopeHigh_ : scopeLow_;
    std::optional<KeyEntry> e = scoped_ && !start.empty() ? order_->seek(start) : order_->first();
    if (e && !inScope(e->key))
        return std::nullopt;
    return e;
}

// The last entry of the order inside the scope. The far bound is padded to a whole key with
// the byte that sorts after (ascending) or before (descending) every key with that prefix;
// seeking it lands just past the scope.
std::optional<KeyEntry> DbfTable::scopeLast() {
    const std::string& end = order_->descending() ? scopeLow_ : scopeHigh_;
    if (!scoped_ || end.empty())
        return order_->last();
    std::string bound = end;
    if (static_cast<int>(bound.size()) < order_->keyLength())
        bound.resize(static_cast<std::size_t>(order_->keyLength()),
                     order_->descending() ? '\0' : '\xFF');
    std::optional<KeyEntry> e = order_->seek(bound);
    std::optional<KeyEntry> last;
    while (e && startsWith(e->key, bound)) {
        last = e;
        e = order_->next(*e);
    }
    if (!last)
        last = e ? order_->prev(*e) : order_->last();
    if (last && !inScope(last->key))
        return std::nullopt;
    return last;
}

// From `entry` on, in the given direction, to the first visible record inside the scope.
bool DbfTable::walkOrder(std::optional<KeyEntry> entry, bool forward) {
    while (entry && inScope(entry->key)) {
        if (entry->recno > count_)
            refreshCount();  // a record another user appended since we looked
        if (entry->recno >= 1 && entry->recno <= count_ && loadVisible(entry->recno, !forward)) {
            position_ = entry;
            eof_ = false;
            return true;
        }
        entry = forward ? order_->next(*entry) : order_->prev(*entry);
    }
    return false;
}

void DbfTable::goTop() {
    checkOpen();
    post();
    refreshCount();
    if (options_.mode != OpenMode::Exclusive)
        dropCache();
    bof_ = false;
    if (!order_) {
        naturalScan(1, 1);
    } else if (!walkOrder(scopeFirst(), true)) {
        setEof();
    }
    bof_ = eof_;
}

void DbfTable::goBottom() {
    checkOpen();
    post();
    refreshCount();
    if (options_.mode != OpenMode::Exclusive)
        dropCache();
    bof_ = false;
    if (!order_) {
        naturalScan(count_, -1);
    } else if (!walkOrder(scopeLast(), false)) {
        setEof();
    }
    bof_ = eof_;
}

void DbfTable::skip(std::int64_t n) {
    checkOpen();
    post();
    if (n == 0) {
        if (!eof_)
            readRecord(recno_, false);
        return;
    }
    const bool forward = n > 0;
    for (std::int64_t i = 0; i < (forward ? n : -n); ++i) {
        if (forward) {
            if (eof_)
                return;
            bof_ = false;
            if (recno_ >= count_)
                refreshCount();  // others may have appended
            if (!order_)
                naturalScan(recno_ + 1, 1);
            else if (!position_ || !walkOrder(order_->next(*position_), true))
                setEof();
        } else {
            const bool wasEof = eof_;
            const std::uint32_t from = recno_;
            const std::optional<KeyEntry> at = position_;
            bool moved;
            if (!order_) {
                naturalScan(wasEof ? count_ : from - 1, -1);
                moved = !eof_;
            } else {
                moved = walkOrder(wasEof || !at ? scopeLast() : order_->prev(*at), false);
            }
            if (!moved) {
                // Before the first record: xBase stays on the first visible one and says bof.
                goTop();
                bof_ = true;
                return;
            }
        }
    }
}

void DbfTable::go(std::uint32_t recno) {
    checkOpen();
    post();
    refreshCount();
    if (options_.mode != OpenMode::Exclusive)
        dropCache();
    bof_ = false;
    if (recno < 1 || recno > count_) {
        setEof();
        return;
    }
    readRecord(recno, false);
    recno_ = recno;
    eof_ = false;
    if (order_)
        positionOnRecord();
}

void DbfTable::setScope(std::string_view low, std::string_view high) {
    checkOpen();
    const bool clears = (low.empty() && high.empty()) || (low == " " && high == " ");
    if (clears) {
        clearScope();
        return;
    }
    scopeLow_ = fromUtf8(low, options_.codePage);
    scopeHigh_ = fromUtf8(high, options_.codePage);
    scoped_ = true;
}

void DbfTable::clearScope() {
    scoped_ = false;
    scopeLow_.clear();
    scopeHigh_.clear();
}

bool DbfTable::seekKey(const std::string& prefix, bool soft) {
    checkOpen();
    post();
    if (!order_)
        throw Error(path_, "seek needs an index order");
    // The count is brought up to date only where it matters: walkOrder() does it for an entry
    // past the records known, and a miss below does it for the end-of-file position.
    if (options_.mode != OpenMode::Exclusive)
        dropCache();
    bof_ = false;
    std::optional<KeyEntry> e = order_->seek(prefix);
    if (scoped_) {
        const std::optional<KeyEntry> first = scopeFirst();
        // A target before the scope starts at the scope's first key.
        if (e && first && !inScope(e->key)) {
            const bool before = order_->descending() ? comparePrefix(e->key, scopeHigh_) > 0
                                                     : comparePrefix(e->key, scopeLow_) < 0;
            if (before)
                e = first;
        }
    }
    const bool landed = walkOrder(e, true);
    found_ = landed && startsWith(position_->key, prefix);
    if (!found_ && !(soft && landed)) {
        refreshCount();
        setEof();
    }
    return found_;
}

bool DbfTable::seek(std::string_view text, bool soft) {
    if (order_ && order_->keyType() != 'C')
        throw Error(path_, "seek with a text in an order with " +
                               std::string(1, order_->keyType()) + " keys");
    std::string prefix = fromUtf8(text, options_.codePage);
    if (order_ && static_cast<int>(prefix.size()) > order_->keyLength())
        prefix.resize(static_cast<std::size_t>(order_->keyLength()));
    return seekKey(prefix, soft);
}

bool DbfTable::seek(double number, bool soft) {
    if (order_ && order_->keyType() != 'N')
        throw Error(path_, "seek with a number in an order with " +
                               std::string(1, order_->keyType()) + " keys");
    return seekKey(numberKey(number), soft);
}

bool DbfTable::seek(Date date, bool soft) {
    if (order_ && order_->keyType() != 'D')
        throw Error(path_, "seek with a date in an order with " +
                               std::string(1, order_->keyType()) + " keys");
    return seekKey(numberKey(static_cast<double>(date.julian())), soft);
}

}  // namespace xbase
