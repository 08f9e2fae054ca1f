#pragma once
// The searches in progress. A search keeps the listing it read at find
// first, so that each find next costs the same however large the
// directory, and changes made meanwhile disturb nothing. The disk transfer
// area holds the search's number and position; the listing stays here.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "pc/dos/directory_listing.hpp"
#include "pc/dos/host_attributes.hpp"

namespace pc::dos {

struct FileSearch {
    std::shared_ptr<const DirectoryListing> directory;
    ShortName pattern;
    uint8_t attributes = 0;  // the caller's search attributes (CX)
};

struct SearchHit {
    uint32_t index = 0;  // of the entry in the listing
    HostFile file;
};

class SearchTable {
public:
    // Registers a search and gives its number (never 0). Only the most
    // recent searches are kept.
    uint32_t start(const FileSearch& search);
    const FileSearch* find(uint32_t number) const;

private:
    std::map<uint32_t, FileSearch> searches_;
    uint32_t next_number_ = 1;
};

// What searches have cost the host: entries compared with a pattern, and
// host files looked at (a call into Linux each), for charging a search
// made by guest code to its work.
struct SearchCosts {
    uint64_t compared = 0;
    uint64_t looked_at = 0;
};

// The first entry from `from` on that matches the pattern and that the
// search attributes let through: (~attributes & its attributes & 16h) = 0.
// What it cost is added to `costs`.
std::optional<SearchHit> next_hit(const Drive& drive, const FileSearch& search, uint32_t from, EntryXattr& xattr,
                                  SearchCosts& costs);

}  // namespace pc::dos
