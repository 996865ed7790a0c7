#pragma once
// The in-memory mirrors of the conversion table's type kinds: client transaction types to the
// service's (vprokonv), the same per source location and account mark (vprokonv_z), and client
// document types to the service's with their transfer switch (vdokkonv). Owned by the data
// module from company choice until the tables are closed.

#include <optional>
#include <string>
#include <string_view>

#include "xbase/mem/mem_table.h"

namespace kvo {

struct ConversionCaches {
    ConversionCaches();

    // Empties the three tables (the old program's deactivation: the rows are lost).
    void clear();

    xbase::MemTable vprokonv;    // vproiz, vprov; sorted on vproiz
    xbase::MemTable vprokonv_z;  // id, zr, vproiz, vprov; sorted on zr, vproiz and id, zr, vproiz
    xbase::MemTable vdokkonv;    // vdokiz, vdokv, prenos; sorted on vdokiz
    xbase::MemTable::IndexId vproByIz = 0;
    xbase::MemTable::IndexId vprzByZrIz = 0;
    xbase::MemTable::IndexId vprzByIdZrIz = 0;
    xbase::MemTable::IndexId vdokByIz = 0;
};

// `TDM.cnvvp`: the service's transaction type for the client's `vp`; unchanged when blank,
// unknown, or mapped to an empty value.
std::string cnvvp(const ConversionCaches& caches, std::string_view vp);
// The service type stored for the client's transaction type `vp`, when one is stored.
std::optional<std::string> storedTransactionType(const ConversionCaches& caches,
                                                 std::string_view vp);
// `TDM.cnvvd`: the same for document types.
std::string cnvvd(const ConversionCaches& caches, std::string_view vd);
// `TDM.jeprenosvd`: whether documents of the client's type `vd` are transferred (true when
// blank or unknown).
bool jeprenosvd(const ConversionCaches& caches, std::string_view vd);

}  // namespace kvo
