#include "pc/dos/file_search.hpp"

#include "pc/dos/search_pattern.hpp"

namespace pc::dos {

namespace {

// A program may start a search in several transfer areas at once; a few
// dozen cover every sensible use while bounding what is kept.
constexpr size_t searches_kept = 64;

// Hidden, system and directory: what a search must ask for to see.
constexpr uint8_t exclusive_attributes = attribute::hidden | attribute::system | attribute::directory;

}  // namespace

uint32_t SearchTable::start(const FileSearch& search) {
    const uint32_t number = next_number_++;
    if (next_number_ == 0) next_number_ = 1;
    searches_[number] = search;
    if (searches_.size() > searches_kept) searches_.erase(searches_.begin());
    return number;
}

const FileSearch* SearchTable::find(uint32_t number) const {
    const auto at = searches_.find(number);
    return at == searches_.end() ? nullptr : &at->second;
}

std::optional<SearchHit> next_hit(const Drive& drive, const FileSearch& search, uint32_t from, EntryXattr& xattr,
                                  SearchCosts& costs) {
    const std::vector<DirectoryEntry>& entries = search.directory->entries;
    for (uint32_t i = from; i < entries.size(); ++i) {
        const DirectoryEntry& entry = entries[i];
        ++costs.compared;
        if (!pattern_matches(search.pattern, entry.short_name)) continue;
        if (entry.is_directory && !(search.attributes & attribute::directory)) continue;
        ++costs.looked_at;
        std::optional<HostFile> file = look_at_entry(drive, *search.directory, entry.host_name, xattr);
        if (!file) continue;  // gone since the directory was read
        if ((~search.attributes & file->attribute_byte & exclusive_attributes) != 0) continue;
        return SearchHit{i, std::move(*file)};
    }
    return std::nullopt;
}

}  // namespace pc::dos
