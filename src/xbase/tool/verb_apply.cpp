/*
 * Runs a file of JSON-lines operations against one table with its indexes open. It reads every
 * operation first, then uses the whole list to choose the open mode (exclusive when any op packs)
 * and to decide whether a missing --index file is allowed. Each operation is committed to the
 * table as it runs. With --batch N, the operations are also grouped into transactions of N over
 * the `IndexedTable`, at the chosen durability. The transaction is ended before the indexes and
 * table are closed.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "xbase/error.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/transaction.h"
#include "xbase/tool/index_args.h"
#include "xbase/tool/json_values.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

namespace {

// A path of "-" reads the operations from standard input.
std::vector<Json> readOps(const std::string& path) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(pathFromUtf8(path));
        if (!file)
            throw Error(path, "cannot read the operations");
        in = &file;
    }
    std::vector<Json> ops;
    std::string line;
    // Blank lines are skipped but still counted, so error messages give the real line number in
    // the file.
    for (int number = 1; std::getline(*in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        try {
            ops.push_back(Json::parse(line));
        } catch (const std::exception& e) {
            throw Error(path, "line " + std::to_string(number) + " is not JSON: " + e.what());
        }
        if (!ops.back().is_object() || !ops.back().contains("op"))
            throw Error(path, "line " + std::to_string(number) + " has no \"op\"");
    }
    return ops;
}

// An operation without "fields" leaves the record as appending or editing made it. `fieldPos`
// returns 0 for an unknown name.
void setFields(DbfTable& table, const Json& op) {
    if (!op.contains("fields"))
        return;
    for (const auto& [name, value] : op["fields"].items()) {
        const int field = table.fieldPos(name);
        if (field == 0)
            throw Error(table.path(), "no field " + name);
        jsonToField(table, field, value);
    }
}

void goTo(DbfTable& table, const Json& op) {
    // A missing "recno" reads as 0. Any number that leaves the table at eof is reported as no such
    // record.
    const std::uint32_t recno = op.value("recno", 0u);
    table.go(recno);
    if (table.eof())
        throw Error(table.path(), "no record " + std::to_string(recno));
}

// --batch N: every N operations form one transaction (0: none, each write on its own).
std::size_t batchSize(const Args& args) {
    if (!args.has("batch"))
        return 0;
    const std::string& text = args.value("batch");
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9)
        throw UsageError("--batch needs a whole number of operations");
    // At most 9 digits, so the value always fits in an unsigned long and `stoul` cannot overflow.
    return static_cast<std::size_t>(std::stoul(text));
}

// Power is the default, both when --durable is absent and when it is "power".
Durability durability(const Args& args) {
    if (!args.has("durable") || args.value("durable") == "power")
        return Durability::Power;
    if (args.value("durable") == "process")
        return Durability::Process;
    throw UsageError("--durable is process or power");
}

// An index path for comparison: absolute, with the kind's extension when it has none,
// upper case (names are found case-blind).
std::string comparable(std::filesystem::path path, IndexKind kind) {
    // Adding the extension makes "IDX" and "IDX.cdx" compare equal.
    if (!path.has_extension())
        path += std::string(indexExtension(kind));
    // `lexically_normal` removes "." and ".." parts, so "a/../b.cdx" matches "b.cdx". The
    // upper-casing makes the comparison case-blind.
    std::string text = std::filesystem::absolute(path).lexically_normal().string();
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Whether a create-tag operation makes the --index file. Operations name their index file
// relative to the table's folder, as the engine does.
bool createsIndexOption(const std::vector<Json>& ops, const Args& args, const DbfOptions& options) {
    if (!args.has("index"))
        return false;
    const IndexKind kind = options.family == LockFamily::Nsx ? IndexKind::Nsx : IndexKind::Cdx;
    // The --index path is taken relative to the current folder, while each operation's index path
    // is taken relative to the table's folder. Both are made absolute before they are compared.
    const std::filesystem::path folder = std::filesystem::absolute(args.pathAt(0)).parent_path();
    const std::string wanted = comparable(indexOption(args), kind);
    return std::any_of(ops.begin(), ops.end(), [&](const Json& op) {
        return op["op"] == "create-tag" && op.contains("index") && op["index"].is_string() &&
               comparable(folder / pathFromUtf8(op["index"].get<std::string>()), kind) == wanted;
    });
}

}  // namespace

void apply(const Args& args, std::ostream& out) {
    const std::filesystem::path path = args.pathAt(0);
    const std::vector<Json> ops = readOps(args.at(1));
    // A single pack anywhere in the list makes the whole run open the table exclusively.
    const bool packs =
        std::any_of(ops.begin(), ops.end(), [](const Json& op) { return op["op"] == "pack"; });
    DbfOptions options =
        tableOptions(args, path, packs ? OpenMode::Exclusive : OpenMode::ReadWrite);
    // Writes go through the table's index files (structural, --index, created ones). A
    // missing --index file is an error unless an operation creates it.
    const std::size_t batch = batchSize(args);
    const Durability level = durability(args);
    // This must be decided before opening: otherwise a --index file that a later create-tag will
    // make would fail to open.
    auto indexed = openIndexed(args, options, createsIndexOption(ops, args, options));
    DbfTable* table = &indexed->table();
    // Deleted records stay reachable, so "recall" and "edit" can go to them.
    table->setShowDeleted(true);
    std::unique_ptr<Transaction> transaction;
    // With batch 0 there is no transaction, and each write stands on its own.
    if (batch > 0)
        transaction = std::make_unique<Transaction>(std::vector<Transactional*>{indexed.get()},
                                                    TransactionOptions{level});
    std::size_t inBatch = 0;
    for (const Json& op : ops) {
        // A new transaction begins lazily at the first operation after each batch commit.
        if (transaction && !transaction->active())
            transaction->begin();
        const std::string name = op["op"].is_string() ? op["op"].get<std::string>() : "";
        if (name == "append") {
            table->append();
            setFields(*table, op);
        } else if (name == "edit") {
            goTo(*table, op);
            table->edit();
            setFields(*table, op);
        } else if (name == "delete") {
            goTo(*table, op);
            table->deleteRecord();
        } else if (name == "recall") {
            goTo(*table, op);
            table->recall();
        } else if (name == "create-tag") {
            createTagOp(*indexed, op);
        } else if (name == "pack") {
            indexed->pack();
        } else {
            throw Error(args.at(0), "unknown operation " + op["op"].dump());
        }
        // The table is committed after every operation, whether or not a transaction is open.
        table->commit();
        // Example: with batch 3 and 7 operations, commits happen after operations 3 and 6. The 7th
        // is committed by the final check below.
        if (transaction && ++inBatch == batch) {
            transaction->commit();
            inBatch = 0;
        }
    }
    if (transaction && transaction->active())
        transaction->commit();
    // The transaction is destroyed while the table and indexes it covers are still open.
    transaction.reset();
    indexed->closeAllIndexes();
    table->close();
    out << ops.size() << " operations applied\n";
}

}  // namespace xbase::tool
