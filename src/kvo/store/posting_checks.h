#pragma once
// Whether documents of a client document type that the client marked "not to be posted" are
// carried over: the client's own transaction-type table (VSTRS, order 1 on
// VSTRFIRM+VSTROZNA+VSTRCTRL) carries the mark in VSTRFPRO.

#include <string_view>

#include "xbase/index/indexed_table.h"

namespace kvo {

// `TDM.prenosneknjizenihs` (received invoices): true for a blank or unknown type, or when
// VSTRFPRO's 6th character is not "*"; otherwise `allowed` (the SS_NEKNJIZENI setting).
// `firmKind` is the client company's PERSFOZN (a blank until the run has read it).
bool prenosneknjizenihs(xbase::IndexedTable& vstrs, std::string_view firmKind,
                        std::string_view type, bool allowed);
// `TDM.prenosneknjizenihr` (issued invoices): the same with VSTRFPRO's 3rd character and "X"
// (the RR_NEKNJIZENI setting).
bool prenosneknjizenihr(xbase::IndexedTable& vstrs, std::string_view firmKind,
                        std::string_view type, bool allowed);

}  // namespace kvo
