#pragma once
// The control totals of one transfer: for each kind of document that ran, how many documents
// (and their lines) the package offered for transfer and what became of them (added, skipped
// as transferred before, refused with an error line), the first and last number added, and
// sums of amounts as read from the package beside the same sums as written to the books. A
// sum that differs is a fault of the transfer and becomes an error line.
//
// Part of the run state: every importer reports into the one object of its run; the run
// prints the table at the end. Plain values, copyable (a group of documents given back
// restores an earlier copy).

#include <deque>
#include <string>
#include <vector>

namespace kvo {

enum class TotalsSide { Package, Books };

// One sum of a kind: "RACNZNES", "osnova 9981", "DDV 9981".
struct TotalsFigure {
    std::string name;
    double package = 0;
    double books = 0;

    // Whether the two sums differ by at least half a cent.
    bool differs() const;
};

struct KindTotals {
    std::string kind;         // the run's kind: "RACN", "STRO", "KNZR", ...
    long long documents = 0;  // selected for transfer
    bool withLines = false;   // the kind's documents have lines
    long long lines = 0;      // lines of the selected documents
    long long added = 0;
    long long skipped = 0;  // transferred before (or never to be transferred)
    long long refused = 0;  // not added, with an error line
    std::string firstNumber;
    std::string lastNumber;
    std::vector<TotalsFigure> figures;  // in the order first reported

    void sum(TotalsSide side, const std::string& figure, double amount);
    // The number (or date) of a document added, in the order they are added.
    void numberAdded(const std::string& number);
    const TotalsFigure* figure(const std::string& name) const;
};

class ControlTotals {
  public:
    // The totals of `kind`, created empty at the first call; the reference stays valid while
    // further kinds are added.
    KindTotals& kind(const std::string& kind);
    const std::deque<KindTotals>& kinds() const { return kinds_; }
    bool empty() const { return kinds_.empty(); }

    // The table as the run log shows it: a heading, then a block per kind.
    std::vector<std::string> table() const;
    // One error line per sum that differs.
    std::vector<std::string> differences() const;

  private:
    std::deque<KindTotals> kinds_;
};

// "izdani računi (RACN)": how the table names a kind.
std::string kindTitle(const std::string& kind);
// Two decimals, a decimal comma and points between thousands: "-1.234.567,80".
std::string amountText(double amount);

}  // namespace kvo
