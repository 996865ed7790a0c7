#pragma once
// How long lock calls wait and which offset sets they use while the suite's own choice is not
// known. Shared by table, memo and index locks.

#include <chrono>

namespace xbase {

// Which of the two FoxPro-family table variants a CDX (or NSX) table is locked in.
enum class FoxVariants {
    // Both, the with-structural-index variant first. A program using either variant then sees
    // our lock, and we see its lock. The default while the suite's variant is unknown.
    Both,
    // Only the variant named by the table's "has structural index" header flag.
    ByHeaderFlag,
};

// Which schemes an NSX table and its index file are locked in.
enum class NsxSchemes {
    ClipperAndFox,  // both, Clipper first; the default while the suite's scheme is unknown
    Clipper,
    Fox,
};

struct LockPolicy {
    // How long header, memo and index locks keep retrying before LockError. Zero: try once.
    std::chrono::milliseconds wait{5000};
    // Pause between two attempts while waiting.
    std::chrono::milliseconds retryEvery{5};
    FoxVariants foxVariants = FoxVariants::Both;
    NsxSchemes nsxSchemes = NsxSchemes::ClipperAndFox;
};

}  // namespace xbase
