#include "pc/dos/file_search.hpp"

#include <map>

#include "pc/dos/search_pattern.hpp"

namespace pc::dos {

namespace {

// A program may start a search in several transfer areas at once; a few
// dozen cover every sensible use while bounding what is kept.
constexpr size_t searches_kept = 64;

// Hidden, system and directory: what a search must ask for to see.
constexpr uint8_t exclusive_attributes = attribute::hidden | attribute::system | attribute::directory;

struct SearchTable {
    std::map<uint32_t, FileSearch> searches;
    uint32_t next_number = 1;
};

SearchTable& table() {
    static SearchTable t;
    return t;
}

}  // namespace

uint32_t start_search(const FileSearch& search) {
    SearchTable& t = table();
    const uint32_t number = t.next_number++;
    if (t.next_number == 0) t.next_number = 1;
    t.searches[number] = search;
    if (t.searches.size() > searches_kept) t.searches.erase(t.searches.begin());
    return number;
}

const FileSearch* find_search(uint32_t number) {
    const auto at = table().searches.find(number);
    return at == table().searches.end() ? nullptr : &at->second;
}

void forget_searches() { table() = SearchTable(); }

std::optional<SearchHit> next_hit(const FileSearch& search, uint32_t from) {
    const std::vector<DirectoryEntry>& entries = search.directory->entries;
    for (uint32_t i = from; i < entries.size(); ++i) {
        const DirectoryEntry& entry = entries[i];
        if (!pattern_matches(search.pattern, entry.short_name)) continue;
        if (entry.is_directory && !(search.attributes & attribute::directory)) continue;
        std::optional<HostFile> file =
            examine_host_file(host_child_path(search.directory->host_path, entry.host_name), entry.host_name);
        if (!file) continue;  // gone since the directory was read
        if ((~search.attributes & file->attribute_byte & exclusive_attributes) != 0) continue;
        return SearchHit{i, std::move(*file)};
    }
    return std::nullopt;
}

}  // namespace pc::dos
