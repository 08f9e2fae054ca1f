#pragma once
// Short (8.3) names as DOS sees host files: which host names DOS can show
// as they are, the aliases it gets for the others, and the 11-byte form a
// directory entry keeps (NAME blank-padded to 8, EXT to 3).
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pc::dos {

using ShortName = std::array<char, 11>;

// For sets and maps keyed by the 11 bytes themselves.
struct ShortNameHash {
    size_t operator()(const ShortName& name) const;
};

// True when `host_name`, upper-cased, is a valid 8.3 name: 1 to 8 name
// characters, optionally one dot and 1 to 3 extension characters, each
// a letter, a digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~; and not
// the name of a device.
bool is_plain_short_name(std::string_view host_name);

// True when the name part of `text` (before its first dot), upper-cased,
// is one of DOS's device names (NUL, CON, AUX, PRN, CLOCK$, COM1 to COM4,
// LPT1 to LPT3). With any extension such a name means the device in every
// directory, so no file can be reached by it: a host file so named gets
// an alias.
bool is_device_name(std::string_view text);

// The 11-byte form of a name without wildcards ("readme.txt" gives
// "README  TXT"); empty when `text` is not a valid 8.3 name. A single
// trailing dot is allowed ("ABC." is "ABC").
std::optional<ShortName> short_name_from_text(std::string_view text);

// "README.TXT", or "README" when the extension is blank.
std::string display_name(const ShortName& name);
// The same, into `out`: its length.
size_t display_name_into(const ShortName& name, std::span<char, 12> out);

// Short names for all entries of one directory, given in a fixed order
// (the caller sorts them), so that the same directory gives the same names
// on every run. Plain names keep their own; the first of several names
// that are equal once upper-cased keeps it and the others get aliases, as
// do all names that are not plain: up to six characters of the name, "~N",
// and the first three characters of the last extension. An entry for which
// no free alias is left gets no name (DOS cannot see it).
std::vector<std::optional<ShortName>> assign_short_names(const std::vector<std::string>& host_names);

// What one directory's entries were called when it was read before in
// this run: a name DOS has shown for a file must not come to stand for
// another file when the directory changes.
struct EarlierNames {
    std::vector<std::optional<ShortName>> kept;  // per host name: the name it had, if it was there
    std::unordered_set<std::string> retired;     // 11-byte names of entries since gone: no alias takes them
};

// As above, but entries that were there before keep their names, and new
// entries get names that no entry of the directory has had in this run
// (a plain name excepted: it is the file's own).
std::vector<std::optional<ShortName>> assign_short_names(const std::vector<std::string>& host_names,
                                                         const EarlierNames& earlier);

// As above, on a file system that keeps short names of its own (FAT's 8.3
// names, NTFS's DOS names): `on_disk` holds, per host name, the one the
// file system keeps, if any. That name is the entry's before every other
// rule, since DOS and Windows know the file by it; the other entries are
// named as elsewhere, around those names. Of two entries given one name
// (a damaged volume, a driver that lets a name be set twice) the first in
// the given order keeps it.
std::vector<std::optional<ShortName>> assign_short_names(const std::vector<std::string>& host_names,
                                                         const EarlierNames& earlier,
                                                         const std::vector<std::optional<ShortName>>& on_disk);

// The 11-byte form of a short name as a file system keeps it ("LONGNA~2.TXT",
// in any case): empty where DOS could not use it as it is (a character
// beyond ASCII, a device's name), so that the entry gets an alias instead.
std::optional<ShortName> short_name_on_disk(std::string_view text);

}  // namespace pc::dos
