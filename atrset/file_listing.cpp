/*
 * Walks the files that match a DOS specification through interrupt 21h, printing a line for each
 * and rewriting its attribute byte when switches were given. DOS keeps the state of the search in
 * a record in data memory, which is registered as the transfer area before the first search and
 * read again after each successful one. One request register set serves every call, so values set
 * early, such as DS, stay in force for the later ones. The first call that returns with carry set
 * ends the program, whether it was a search or a change.
 */
#include "atrset/file_listing.hpp"

#include <algorithm>
#include <array>

#include "common/console.hpp"
#include "common/gateway.hpp"
#include "common/memory.hpp"

namespace {

// The search record DOS fills for each file found.
constexpr uint16_t search_record_size = 43;
constexpr uint16_t record_attribute = 21;
constexpr uint16_t record_size = 26;
constexpr uint16_t record_name = 30;
// Eight bytes of name, the dot and three of extension; the NUL that follows is not counted.
constexpr uint16_t longest_name = 12;

// A specification of up to 64 bytes fits with its NUL.
constexpr uint16_t spec_buffer_size = 65;
// The specification's directory part and a name of 12 bytes, with the NUL.
constexpr uint16_t found_file_path_size = spec_buffer_size + longest_name + 1;

constexpr int16_t dos_services = 0x21;
constexpr uint16_t error_invalid_function = 1;
constexpr uint16_t error_path_not_found = 3;
constexpr uint16_t error_access_denied = 5;

// Add yields the attribute's own bit, not 1, so that the results can be summed into an attribute
// byte; Keep passes the file's present bit through.
int16_t apply_setting(SwitchSetting setting, int16_t bit_now, int16_t bit_value) {
    if (setting == SwitchSetting::Add) return bit_value;
    if (setting == SwitchSetting::Remove) return 0;
    return bit_now;
}

uint32_t record_size_field(const DataBlock& record) {
    std::array<uint8_t, 4> bytes;
    load_data_bytes(record, record_size, bytes);
    uint32_t size = 0;
    // The record holds the size low byte first: bytes 00 10 00 00 give 4096.
    for (size_t i = 0; i < bytes.size(); ++i) size |= uint32_t(bytes[i]) << (8 * i);
    return size;
}

std::string record_name_field(const DataBlock& record) {
    std::array<uint8_t, longest_name> bytes;
    load_data_bytes(record, record_name, bytes);
    // A name that fills all 12 bytes has no NUL among them; the search then returns the end and
    // the whole array is taken.
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

// The size as a number item of the console, unsigned: a file of 3 GiB
// shows 3221225472, not a negative number.
void print_size(uint32_t size, PrintEnd end) {
    if (size <= 0x7FFFFFFFu) print_long(int32_t(size), end);
    else print_text(number_text(int64_t(size)) + " ", end);
}

// The closing message appears for every error code; only code 3 puts a line before it.
[[noreturn]] void report_failed_search(uint16_t code) {
    if (code == error_path_not_found) print_text("Path Not Found", PrintEnd::NewLine);
    print_text("No Files match:  ", PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
    end_program();
}

}  // namespace

std::string attribute_letters(int16_t r, int16_t h, int16_t s, int16_t a) {
    std::string letters;
    if (r != 0) letters += 'R';
    if (h != 0) letters += 'H';
    if (s != 0) letters += 'S';
    if (a != 0) letters += 'A';
    return letters;
}

std::string directory_prefix(const std::string& spec) {
    const size_t last = spec.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : spec.substr(0, last + 1);
}

void list_and_update(const std::string& spec, const SwitchSettings& settings) {
    // A longer specification cut to fit could name other files.
    if (spec.size() > spec_buffer_size - 1) report_failed_search(error_path_not_found);

    const DataBlock search_record = reserve_data(search_record_size);
    const DataBlock spec_buffer = reserve_data(spec_buffer_size);
    const DataBlock found_file_path = reserve_data(found_file_path_size);
    const std::string prefix = directory_prefix(spec);
    int16_t number = dos_services;
    RegisterSetEx request;
    RegisterSetEx reply;
    // DS is set only here, while later calls change just the offset in DX, so all three blocks
    // must lie in this segment.
    request.ds = int16_t(search_record.segment);
    request.es = 0;

    // Set the transfer area.
    request.ax = 0x1A00;
    request.cx = 0;
    request.dx = int16_t(search_record.offset);
    call_interrupt_ex(number, request, reply);

    // Find first.
    store_data_bytes(spec_buffer, spec + '\0', ' ');
    request.ax = 0x4E00;
    // 39 is 1 + 2 + 4 + 32: read-only, hidden, system and archive files are found too, but not
    // directories (16).
    request.cx = 39;
    request.dx = int16_t(spec_buffer.offset);
    call_interrupt_ex(number, request, reply);
    if (reply.flags & carry_flag) report_failed_search(uint16_t(reply.ax));

    while (true) {
        const uint8_t attribute_byte = load_data_byte(search_record, record_attribute);
        int16_t r = (attribute_byte & 1) ? 1 : 0;
        int16_t h = (attribute_byte & 2) ? 2 : 0;
        int16_t s = (attribute_byte & 4) ? 4 : 0;
        int16_t a = (attribute_byte & 32) ? 32 : 0;
        // Taken before the switches alter the four values, since the line shows the letters before
        // and after.
        const std::string previous_letters = attribute_letters(r, h, s, a);
        const std::string name = record_name_field(search_record);
        const uint32_t size = record_size_field(search_record);

        if (settings.switches_given) {
            r = apply_setting(settings.read_only, r, 1);
            h = apply_setting(settings.hidden, h, 2);
            s = apply_setting(settings.system, s, 4);
            a = apply_setting(settings.archive, a, 32);
            // Comes after the single settings, so "/-" wins over a "/R+" on the same line.
            if (settings.clear_all) r = h = s = a = 0;
            store_data_bytes(found_file_path, prefix + name + '\0', 0);
            request.ax = 0x4301;
            // The four bits are distinct, so the sum equals their OR: an archive file (32) given
            // "/R+" gets 33.
            request.cx = int16_t(r + h + s + a);
            request.dx = int16_t(found_file_path.offset);
            call_interrupt_ex(number, request, reply);
            // A refused change stops the whole run: files handled earlier keep their new
            // attributes, and later ones are neither changed nor listed.
            if (reply.flags & carry_flag) {
                print_text(name, PrintEnd::NextZone);
                print_size(size, PrintEnd::NextZone);
                print_text(previous_letters, PrintEnd::NewLine);
                if (uint16_t(reply.ax) == error_invalid_function) print_text("Unknown function code", PrintEnd::NewLine);
                if (uint16_t(reply.ax) == error_access_denied)
                    print_text("Attribute can not be changed", PrintEnd::NewLine);
                print_text("", PrintEnd::NewLine);
                end_program();
            }
        }
        const std::string new_letters = attribute_letters(r, h, s, a);

        print_text(name, PrintEnd::NextZone);
        print_size(size, PrintEnd::NextZone);
        print_text(previous_letters, PrintEnd::NextZone);
        print_text(new_letters, PrintEnd::NewLine);

        // Find next.
        request.ax = 0x4F00;
        // Continues from the search record, so nothing in the loop may write to that block.
        call_interrupt_ex(number, request, reply);
        if (reply.flags & carry_flag) end_program();
    }
}
