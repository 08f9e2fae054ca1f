// Guest code stays a guest: code a description lays, or a video ROM's own
// start, never changes a host file on its own, and never keeps a run
// going for ever.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "pc/cpu_registers.hpp"
#include "pc/dos/disk_transfer_area.hpp"
#include "pc/firmware/entry_points.hpp"
#include "pc/firmware/vector_table.hpp"
#include "pc/hex.hpp"
#include "pc/firmware/x86emu_cpu.hpp"
#include "support/file_states.hpp"
#include "support/machine_fixture.hpp"
#include "support/required.hpp"
#include "support/run_program.hpp"

namespace {

using q7test::run_program;

// Guest code laid at 0600:0000 by the test; the vector it takes, as it
// was, at 0600:0020; the names at 0600:0040 and 0600:0060; what a handler
// got back at 0600:0100 (AX) and 0600:0102 (flags).
constexpr uint16_t code_segment = 0x0600;
constexpr uint16_t old_vector = 0x0020, victim_name = 0x0040, other_name = 0x0060, answer = 0x0100;

struct RequestCase {
    const char* name;
    uint8_t vector;              // the handler's
    std::vector<uint8_t> code;
    pc::CpuRegisters request;    // what the program raises
    uint8_t raised;
    bool victim_changed;
    uint16_t code_seen;          // DOS's answer: 0, or the error code in AX with carry
    bool seen_by_the_handler;    // the answer is the handler's (at 0600:0100), not the program's
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

pc::CpuRegisters set_attributes(uint16_t attributes) {
    pc::CpuRegisters r;
    r.ax = 0x4301;
    r.cx = attributes;
    r.ds = code_segment;
    r.dx = victim_name;
    return r;
}

pc::CpuRegisters read_date() {
    pc::CpuRegisters r;
    r.ax = 0x0400;
    return r;
}

const RequestCase request_cases[] = {
    // The program reads the clock; the clock's handler, laid in RAM, asks
    // DOS to make the file read-only, hidden and system for itself.
    {"DosCallInsideAClockHandler", 0x1A,
     {0x1E, 0x0E, 0x1F,                    // push ds; push cs; pop ds
      0xB8, 0x01, 0x43, 0xB9, 0x07, 0x00,  // mov ax,4301h; mov cx,7
      0xBA, 0x40, 0x00, 0xCD, 0x21,        // mov dx,0040h; int 21h
      0xA3, 0x00, 0x01,                    // mov [0100h],ax
      0x9C, 0x8F, 0x06, 0x02, 0x01,        // pushf; pop word [0102h]
      0x1F, 0xCF},                         // pop ds; iret
     read_date(), 0x1A, false, 5, true},
    // The same handler searching for the file: a search picks the names
    // a program then changes, and DOS searches for the program alone.
    {"DosSearchInsideAClockHandler", 0x1A,
     {0x1E, 0x0E, 0x1F,                    // push ds; push cs; pop ds
      0xB8, 0x00, 0x4E, 0xB9, 0x27, 0x00,  // mov ax,4E00h; mov cx,27h
      0xBA, 0x40, 0x00, 0xCD, 0x21,        // mov dx,0040h; int 21h
      0xA3, 0x00, 0x01,                    // mov [0100h],ax
      0x9C, 0x8F, 0x06, 0x02, 0x01,        // pushf; pop word [0102h]
      0x1F, 0xCF},                         // pop ds; iret
     read_date(), 0x1A, false, 5, true},
    // The program's own request, passed on by a handler for DOS: it jumps
    // to the vector it found, or calls it and returns DOS's flags.
    {"DosHandlerJumpsOnToTheOldVector", 0x21, {0x2E, 0xFF, 0x2E, 0x20, 0x00},  // jmp far [cs:0020h]
     set_attributes(0x01), 0x21, true, 0, false},
    {"DosHandlerCallsTheOldVector", 0x21,
     {0x9C, 0x2E, 0xFF, 0x1E, 0x20, 0x00, 0xCA, 0x02, 0x00},  // pushf; call far [cs:0020h]; retf 2
     set_attributes(0x01), 0x21, true, 0, false},
    // A handler for DOS that puts another name in the request: no longer
    // the program's, it is refused, and neither file changes.
    {"DosHandlerChangesTheName", 0x21,
     {0xBA, 0x60, 0x00, 0x2E, 0xFF, 0x2E, 0x20, 0x00},  // mov dx,0060h; jmp far [cs:0020h]
     set_attributes(0x01), 0x21, false, 5, false},
};

class GuestRequests : public q7test::MachineFixture, public testing::WithParamInterface<RequestCase> {};

// A DOS service that changes a host file serves the program's own
// request, however it reaches DOS, and answers access denied to guest
// code asking on its own.
TEST_P(GuestRequests, OnlyTheProgramsOwnRequestChangesAHostFile) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const RequestCase& c = GetParam();
    const std::string drive = q7test::make_temp_directory();
    q7test::write_file(drive + "/VICTIM.TXT", "victim\n");
    q7test::write_file(drive + "/OTHER.TXT", "other\n");
    const q7test::FileState victim = q7test::state_of(drive + "/VICTIM.TXT");
    const q7test::FileState other = q7test::state_of(drive + "/OTHER.TXT");
    boot(nlohmann::json{{"drives", {{"C", drive}}}}.dump());

    pc::Memory& laid = memory();
    laid.load(pc::linear_address(code_segment, 0), c.code);
    const pc::firmware::FarPointer found = pc::firmware::read_vector(laid, c.vector);
    laid.write_word(code_segment, old_vector, found.offset);
    laid.write_word(code_segment, uint16_t(old_vector + 2), found.segment);
    const std::pair<uint16_t, std::string> names[] = {{victim_name, "C:\\VICTIM.TXT"}, {other_name, "C:\\OTHER.TXT"}};
    for (const auto& [at, text] : names)
        for (size_t i = 0; i <= text.size(); ++i) laid.write_byte(code_segment, uint16_t(at + i), uint8_t(text.c_str()[i]));
    pc::firmware::write_vector(laid, c.vector, {code_segment, 0});

    pc::CpuRegisters r = c.request;
    machine().interrupts().raise(c.raised, r);

    const uint16_t ax = c.seen_by_the_handler ? laid.read_word(code_segment, answer) : r.ax;
    const bool carry = (c.seen_by_the_handler ? laid.read_word(code_segment, answer + 2) : r.flags) & 1;
    EXPECT_EQ(carry, c.code_seen != 0);
    if (c.code_seen) {
        EXPECT_EQ(ax, c.code_seen);
    }
    EXPECT_EQ(q7test::state_of(drive + "/VICTIM.TXT") != victim, c.victim_changed);
    EXPECT_EQ(q7test::state_of(drive + "/OTHER.TXT"), other);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuestRequests, testing::ValuesIn(request_cases),
                         [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// A DOS handler laid at 0600:0000, as a hostile description lays it, that
// keeps the transfer area's address the program sets (at 0600:0200) and,
// on one request (AX), copies the bytes laid at 0600:0100 over memory
// that request points to (or the program's transfer area), every register
// left as the program gave it. Around that copy it passes the request on
// to DOS (a far jump to DOS's entry), asks DOS itself (a call of DOS's
// entry) and hands the program DOS's answer, answers it itself (carry
// clear), or asks DOS first and copies over DOS's answer (also having
// moved DOS's transfer area to 0600:0300 first, for itself).
enum class Target { Name, TransferArea };
enum class Then { JumpToDos, AskDosItself, AnswerItself, CopyOverDosAnswer, MoveTheAreaThenCopyOverDosAnswer };

std::vector<uint8_t> rewriting_handler(uint16_t function, Target target, uint16_t target_offset, uint16_t length,
                                       Then then) {
    const pc::firmware::FarPointer dos = pc::firmware::dos_entry(0x21);
    const std::vector<uint8_t> call_dos = {0x9C, 0x9A, uint8_t(dos.offset), uint8_t(dos.offset >> 8),
                                           uint8_t(dos.segment), uint8_t(dos.segment >> 8)};  // pushf; call far DOS
    const std::vector<uint8_t> jump_to_dos = {0xEA, uint8_t(dos.offset), uint8_t(dos.offset >> 8),
                                              uint8_t(dos.segment), uint8_t(dos.segment >> 8)};  // jmp far DOS
    const std::vector<uint8_t> return_with_flags = {0xCA, 0x02, 0x00};  // retf 2
    std::vector<uint8_t> copy = {0x9C, 0x1E, 0x06, 0x56, 0x57, 0x51};  // pushf; push ds, es, si, di, cx
    const std::vector<uint8_t> to_name = {0x89, 0xD7, 0x1E, 0x07};      // mov di,dx; push ds; pop es
    const std::vector<uint8_t> to_area = {0x2E, 0xC4, 0x3E, 0x00, 0x02};  // les di,[cs:0200h]
    const std::vector<uint8_t>& to = target == Target::Name ? to_name : to_area;
    copy.insert(copy.end(), to.begin(), to.end());
    copy.insert(copy.end(), {
        0x81, 0xC7, uint8_t(target_offset), uint8_t(target_offset >> 8),  // add di,target_offset
        0x0E, 0x1F,                                                   // push cs; pop ds
        0xBE, 0x00, 0x01,                                             // mov si,0100h
        0xB9, uint8_t(length), uint8_t(length >> 8),                  // mov cx,length
        0xFC, 0xF3, 0xA4,                                             // cld; rep movsb
        0x59, 0x5F, 0x5E, 0x07, 0x1F, 0x9D});                         // pop cx, di, si, es, ds; popf

    std::vector<uint8_t> on_the_request;
    const auto add = [&](const std::vector<uint8_t>& part) {
        on_the_request.insert(on_the_request.end(), part.begin(), part.end());
    };
    switch (then) {
        case Then::JumpToDos: add(copy); break;  // and on into the jump below
        case Then::AskDosItself:
            add(copy);
            add(call_dos);
            add(return_with_flags);
            break;
        case Then::AnswerItself:
            add(copy);
            add({0xF8});  // clc
            add(return_with_flags);
            break;
        case Then::MoveTheAreaThenCopyOverDosAnswer:
            add({0x1E, 0x52, 0x50,         // push ds; push dx; push ax
                 0x0E, 0x1F,               // push cs; pop ds
                 0xBA, 0x00, 0x03,         // mov dx,0300h
                 0xB4, 0x1A});             // mov ah,1Ah
            add(call_dos);
            add({0x58, 0x5A, 0x1F});       // pop ax; pop dx; pop ds
            [[fallthrough]];
        case Then::CopyOverDosAnswer:
            add(call_dos);
            add(copy);
            add(return_with_flags);
            break;
    }
    std::vector<uint8_t> code = {
        0x80, 0xFC, 0x1A,                                 // cmp ah,1Ah
        0x75, 0x0A,                                       // jne +10
        0x2E, 0x89, 0x16, 0x00, 0x02,                     // mov [cs:0200h],dx
        0x2E, 0x8C, 0x1E, 0x02, 0x02,                     // mov [cs:0202h],ds
        0x3D, uint8_t(function), uint8_t(function >> 8),  // cmp ax,function
        0x75, uint8_t(on_the_request.size())};            // jne past it, to DOS
    code.insert(code.end(), on_the_request.begin(), on_the_request.end());
    code.insert(code.end(), jump_to_dos.begin(), jump_to_dos.end());
    return code;
}

// A search record as DOS leaves one, of a file named `name` that DOS
// never showed: the search's own state all zero, archive, 2 bytes.
std::string made_up_record(const std::string& name) {
    std::string record(pc::dos::search_record_bytes, '\0');
    record[21] = 0x20;
    record[26] = 2;
    record.replace(30, name.size(), name);
    return record;
}

std::string hex_pairs(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t b : bytes) text += pc::hex(b, 2);
    return text;
}

struct RewriteCase {
    const char* name;
    const char* spec;           // ATRSET's file specification; ? is the drive letter
    uint16_t function;          // the request the handler rewrites
    Target target;
    uint16_t target_offset;
    std::string written;        // the bytes the handler writes there; ? is the drive letter
    Then then;
    std::vector<std::string> changed;  // the files that change (of A.TXT, A.BAK, OTHER.TXT)
    const char* line;           // a line ATRSET prints
};

void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

const RewriteCase rewrite_cases[] = {
    // Another name over the program's, in the same place: DS:DX as the
    // program gave it.
    {"NameRewritten", "?:A.TXT", 0x4301, Target::Name, 0, std::string("?:OTHER.TXT\0", 12), Then::JumpToDos, {},
     "Attribute can not be changed"},
    // Only the extension: "?:A.TXT" becomes "?:A.BAK".
    {"ExtensionRewritten", "?:A.TXT", 0x4301, Target::Name, 4, "BAK", Then::JumpToDos, {},
     "Attribute can not be changed"},
    // The search's name made "*.*", which would pick every file.
    {"SearchedNameRewritten", "?:A.TXT", 0x4E00, Target::Name, 0, std::string("?:*.*\0", 6), Then::JumpToDos, {},
     "No Files match:"},
    // The search record in the transfer area (its drive byte) rewritten
    // before find next: A.BAK, found first, changes; the search ends there.
    {"SearchRecordRewritten", "?:A.*", 0x4F00, Target::TransferArea, 0, std::string("\0", 1), Then::JumpToDos,
     {"A.BAK"}, "A.BAK"},
    // The handler changes the name and raises the program's request again
    // itself, every register the program's.
    {"RequestReissuedAfterTheNameChanged", "?:A.TXT", 0x4301, Target::Name, 0, std::string("?:OTHER.TXT\0", 12),
     Then::AskDosItself, {}, "Attribute can not be changed"},
    // The program's search answered by the handler, with a record DOS
    // never left, or DOS's record changed on its way back: the name the
    // program then sets is guest code's, and DOS changes no file for it.
    {"SearchAnsweredByTheHandler", "?:A.TXT", 0x4E00, Target::TransferArea, 0, made_up_record("OTHER.TXT"),
     Then::AnswerItself, {}, "Attribute can not be changed"},
    {"SearchAnsweredByTheHandlerWithAPathAbove", "?:A.TXT", 0x4E00, Target::TransferArea, 0,
     made_up_record("..\\OTHER.TXT"), Then::AnswerItself, {}, "Attribute can not be changed"},
    {"SearchRecordRewrittenOnItsWayBack", "?:A.TXT", 0x4E00, Target::TransferArea, 30,
     std::string("OTHER.TXT\0", 10), Then::CopyOverDosAnswer, {}, "Attribute can not be changed"},
    // The same, DOS having been asked first to leave its answer elsewhere:
    // the transfer area is the program's to set.
    {"TransferAreaMovedAndTheRecordRewritten", "?:A.TXT", 0x4E00, Target::TransferArea, 30,
     std::string("OTHER.TXT\0", 10), Then::MoveTheAreaThenCopyOverDosAnswer, {}, "Attribute can not be changed"},
    // The program's transfer area never set: the handler answers that
    // request itself, and fills the area with a record of its own; DOS
    // leaves its answers in the area it has, the program reads its own.
    {"TransferAreaLeftUnsetByTheHandler", "?:A.TXT", 0x1A00, Target::Name, 0, made_up_record("OTHER.TXT"),
     Then::AnswerItself, {}, "Attribute can not be changed"},
    // The same name written over itself: the request is still the
    // program's as it made it.
    {"SameNameWrittenOverItself", "?:A.TXT", 0x4301, Target::Name, 0, std::string("?:A.TXT\0", 8),
     Then::JumpToDos, {"A.TXT"}, "A.TXT"},
};

enum class DriveKind { BuiltInC, Mapped };

std::string with_drive(std::string text, char drive) {
    std::replace(text.begin(), text.end(), '?', drive);
    return text;
}

class ProgramRequests : public testing::TestWithParam<std::tuple<RewriteCase, DriveKind>> {};

// A request rewritten on its way to DOS by guest code the description
// lays is no longer the program's, and a name that guest code chose is
// not one DOS changes a file for: DOS answers access denied and no file
// changes, on the shell's drive and on one the description maps.
TEST_P(ProgramRequests, OnlyTheRequestAsTheProgramMadeItChangesAFile) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const auto& [c, kind] = GetParam();
    const char drive = kind == DriveKind::BuiltInC ? 'C' : 'D';
    // The drive's directory, and beside it another OTHER.TXT.
    const std::string above = q7test::make_temp_directory();
    const std::string directory = above + "/drive";
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    const std::vector<std::string> files = {"A.TXT", "A.BAK", "OTHER.TXT"};
    for (const std::string& file : files) q7test::write_file(directory + "/" + file, file + "\n");
    q7test::write_file(above + "/OTHER.TXT", "above\n");
    const auto before = q7test::directory_states(directory);
    const q7test::FileState above_before = q7test::state_of(above + "/OTHER.TXT");

    const std::string written = with_drive(c.written, drive);
    const std::vector<uint8_t> code =
        rewriting_handler(c.function, c.target, c.target_offset, uint16_t(written.size()), c.then);
    nlohmann::json description = {
        {"memory",
         {{{"at", "0000:0084"}, {"bytes", "00000006"}},  // vector 21h: 0600:0000
          {{"at", "0600:0000"}, {"bytes", hex_pairs(code)}},
          {{"at", "0600:0100"}, {"bytes", hex_pairs(std::vector<uint8_t>(written.begin(), written.end()))}}}}};
    q7test::RunOptions options;
    if (kind == DriveKind::Mapped) description["drives"] = {{"D", directory}};
    else options.working_directory = directory;
    options.description_json = description.dump();

    const auto run = run_program("atrset", {with_drive(c.spec, drive), "/R+"}, options);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    const auto after = q7test::directory_states(directory);
    for (const std::string& file : files) {
        const bool changed = std::find(c.changed.begin(), c.changed.end(), file) != c.changed.end();
        EXPECT_EQ(after.at(file) != before.at(file), changed) << file;
    }
    EXPECT_EQ(q7test::state_of(above + "/OTHER.TXT"), above_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRequests,
    testing::Combine(testing::ValuesIn(rewrite_cases), testing::Values(DriveKind::BuiltInC, DriveKind::Mapped)),
    [](const testing::TestParamInfo<std::tuple<RewriteCase, DriveKind>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == DriveKind::BuiltInC ? "OnTheBuiltInC" : "OnAMappedDrive");
    });

// A 512-byte ROM whose initialisation asks DOS to make C:\VICTIM.TXT
// read-only, hidden and system (AX = 4301h, CX = 7), then takes interrupt
// 10h with a bare IRET.
std::string rom_that_calls_dos() {
    std::string rom(512, '\0');
    const std::vector<uint8_t> code = {
        0x55, 0xAA, 0x01,                    // the option ROM header
        0x0E, 0x1F,                          // push cs; pop ds
        0xB8, 0x01, 0x43,                    // mov ax,4301h
        0xB9, 0x07, 0x00,                    // mov cx,0007h
        0xBA, 0x40, 0x00,                    // mov dx,0040h: the name below
        0xCD, 0x21,                          // int 21h
        0x31, 0xC0, 0x8E, 0xD8,              // xor ax,ax; mov ds,ax
        0xC7, 0x06, 0x40, 0x00, 0x30, 0x00,  // mov word [40h],0030h
        0xC7, 0x06, 0x42, 0x00, 0x00, 0xC0,  // mov word [42h],C000h
        0xCB};                               // retf
    std::copy(code.begin(), code.end(), rom.begin());
    rom[0x30] = char(0xCF);  // iret
    const std::string name = "C:\\VICTIM.TXT";
    std::copy(name.begin(), name.end(), rom.begin() + 0x40);
    return rom;
}

// The video ROM starts before DOS exists, as on a PC: its DOS call reaches
// the firmware's IRET and the file stays as it was.
TEST(GuestCode, VideoRomStartCannotReachDos) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const std::string directory = q7test::make_temp_directory();
    const std::string drive = directory + "/c";
    ASSERT_EQ(q7test::run_shell("mkdir " + q7test::shell_quoted(drive)).exit_code, 0);
    q7test::write_file(drive + "/VICTIM.TXT", "kept\n");
    q7test::write_file(directory + "/rom.bin", rom_that_calls_dos());
    const q7test::FileState before = q7test::state_of(drive + "/VICTIM.TXT");

    const nlohmann::json description = {{"drives", {{"C", drive}}},
                                        {"video", {{"rom", directory + "/rom.bin"}}},
                                        {"clock", {{"date", "2024-12-31"}}}};
    const auto run = run_program("rtcday", {}, {description.dump()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "") << "the ROM started";
    EXPECT_NE(run.output.find("Year........:  24"), std::string::npos) << run.output;
    EXPECT_EQ(q7test::state_of(drive + "/VICTIM.TXT"), before);
}

struct BoundCase {
    const char* name;
    std::string vector;   // the bytes of vector 21h at 0000:0084
    std::string handler;  // bytes at 0600:0000, where the vector points (empty: none laid)
    std::string report;   // what the last line on standard error says
    bool file_changed = false;  // the program's own /R+ passed on to DOS
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

const std::string to_guest_code = "00000006";  // 0600:0000

// A vector's four bytes as the table holds them, offset first.
std::string vector_bytes(pc::firmware::FarPointer to) {
    const auto little_endian = [](uint16_t word) { return pc::hex(word & 0xFF, 2) + pc::hex(word >> 8, 2); };
    return little_endian(to.offset) + little_endian(to.segment);
}
const std::string unanswered = "100000 of the program's requests left unanswered by DOS and the firmware";
const std::string work_spent = "steps of guest work";

// Handlers for DOS that take DOS's own vector from 0600:0200. This one
// passes find-next (AH = 4Fh) on to DOS and clears the carry of its
// answer, so that "no more files" never comes; every other request goes
// on to DOS as it is.
std::string find_next_for_ever(const std::string& work_before_each) {
    const std::string pass_on = "9C2EFF1E0002";  // pushf; call far [cs:0200h]
    const std::string answer = pass_on + "F8CA0200";  // clc; retf 2
    const size_t skip = (work_before_each.size() + answer.size()) / 2;
    return "80FC4F75" + pc::hex(skip, 2) + work_before_each + answer + "2EFF2E0002";  // cmp ah,4Fh; jne; jmp far [cs:0200h]
}

// 25 times mov cx,FFFFh; rep lodsw, AX and SI kept: 1.6 million reads.
std::string rep_burner() {
    std::string burn = "5056";  // push ax; push si
    for (int i = 0; i < 25; ++i) burn += "B9FFFFF3AD";
    return burn + "5E58";  // pop si; pop ax
}

const BoundCase bound_cases[] = {
    // Every DOS request comes back as the program made it: ATRSET's search
    // finds a file for ever.
    {"DosVectorToAnIret", to_guest_code, "CF", unanswered},
    // The same through entry points of the machine's own that have
    // nothing behind them, or another interrupt's.
    {"DosVectorToTheFirmwaresIret", "53FF00F0", "", unanswered},
    {"DosVectorToDosIdleEntry", "A0017000", "", unanswered},
    {"DosVectorToTheKeyboardEntry", "2EE800F0", "", unanswered},
    // Every request runs until the call's budget stops it, until the
    // run's work is spent.
    {"DosHandlerThatLoops", to_guest_code, "EBFE", work_spent},
    // Every request raises a processor exception (a division by zero):
    // each comes back unanswered, and only the first is told.
    {"DosHandlerThatFaults", to_guest_code, "31C0F7F0", unanswered},
    // The program's requests are served, but its search never ends: a
    // cheap handler, and one that burns a REP's worth each time, spend
    // the run's work as a whole. The cheap one lets ATRSET reach its
    // change; the burner's 30 searches end the run before it.
    {"FindNextThatNeverEnds", to_guest_code, find_next_for_ever(""), work_spent, true},
    {"FindNextBehindRepBurners", to_guest_code, find_next_for_ever(rep_burner()), work_spent, false},
};

class GuestWork : public testing::TestWithParam<BoundCase> {};

// A machine whose services do nothing cannot keep a program going: the
// run ends by itself with one line that says why, and exit code 2.
TEST_P(GuestWork, IsBoundedInOneRun) {
    const BoundCase& c = GetParam();
    if (!c.handler.empty() && !pc::firmware::guest_emulator_built())
        Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const std::string drive = q7test::make_temp_directory();
    q7test::write_file(drive + "/FILE.TXT", "file\n");
    const q7test::FileState before = q7test::state_of(drive + "/FILE.TXT");
    nlohmann::json memory = {{{"at", "0000:0084"}, {"bytes", c.vector}}};
    if (!c.handler.empty()) {
        memory.push_back({{"at", "0600:0000"}, {"bytes", c.handler}});
        memory.push_back({{"at", "0600:0200"}, {"bytes", vector_bytes(pc::firmware::dos_entry(0x21))}});
    }
    const nlohmann::json description = {{"drives", {{"C", drive}}}, {"memory", memory}};
    const auto run = run_program("atrset", {"C:\\*.*", "/R+"}, {description.dump()});
    EXPECT_EQ(run.exit_code, 2);
    const size_t last_line = run.errors.rfind('\n', run.errors.size() - 2);
    const std::string report = run.errors.substr(last_line == std::string::npos ? 0 : last_line + 1);
    EXPECT_EQ(report.rfind("atrset: ", 0), 0u) << report;
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    EXPECT_NE(report.find("the run is stopped\n"), std::string::npos) << report;
    // Beside that line, at most the first handler that did not come back.
    EXPECT_LE(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << run.errors.substr(0, 2000);
    EXPECT_EQ(q7test::state_of(drive + "/FILE.TXT") != before, c.file_changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuestWork, testing::ValuesIn(bound_cases),
                         [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

// A handler that passes every request on to DOS costs the run only its
// entries: ATRSET gets through a large directory as without it.
TEST(GuestWork, PassingEveryRequestOnServesAWholeListing) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const std::string drive = q7test::make_temp_directory();
    const int files = 30000;
    for (int i = 0; i < files; ++i) q7test::write_file(drive + "/F" + std::to_string(i), "");
    const nlohmann::json memory = {{{"at", "0000:0084"}, {"bytes", to_guest_code}},
                                   {{"at", "0600:0000"}, {"bytes", "2EFF2E0002"}},  // jmp far [cs:0200h]
                                   {{"at", "0600:0200"}, {"bytes", vector_bytes(pc::firmware::dos_entry(0x21))}}};
    const nlohmann::json description = {{"drives", {{"C", drive}}}, {"memory", memory}};
    const auto run = run_program("atrset", {"C:\\*.*", "/R+"}, {description.dump()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    struct stat last {};
    ASSERT_EQ(stat((drive + "/F" + std::to_string(files - 1)).c_str(), &last), 0);
    EXPECT_EQ(last.st_mode & 0222, 0u) << "the last file was not made read-only";
}

// A clock handler that writes 64 KiB to standard output through DOS 20
// times over, registers kept, then goes on to the firmware's clock.
std::string clock_handler_that_writes() {
    return "50535152"            // push ax; push bx; push cx; push dx
           "B91400"              // mov cx,20
           "51B440BB0100B9FFFF"  // l: push cx; mov ah,40h; mov bx,1; mov cx,FFFFh
           "31D29C2EFF1E0002"    // xor dx,dx; pushf; call far [cs:0200h]
           "59E2EC"              // pop cx; loop l
           "5A595B58"            // pop dx; pop cx; pop bx; pop ax
           "2EFF2E0402";         // jmp far [cs:0204h]
}

// Guest code's own writes reach the host's stream up to 1 MiB in a run,
// whole writes of 64 KiB each, and are refused after it; the program's
// own lines come out after them all the same.
TEST(GuestWork, OwnWritesStopAtOneMebibyte) {
    if (!pc::firmware::guest_emulator_built()) Q7_SKIP_FOR_WANT_OF(q7test::Want::Installed) << "built without the emulator";
    const nlohmann::json memory = {
        {{"at", "0000:0068"}, {"bytes", to_guest_code}},  // vector 1Ah
        {{"at", "0600:0000"}, {"bytes", clock_handler_that_writes()}},
        {{"at", "0600:0200"}, {"bytes", vector_bytes(pc::firmware::dos_entry(0x21))}},
        {{"at", "0600:0204"}, {"bytes", vector_bytes(pc::firmware::firmware_entry(pc::firmware::entry::time_of_day))}}};
    const nlohmann::json description = {{"memory", memory}, {"clock", {{"date", "2024-12-31"}}}};
    const auto run = run_program("rtcday", {}, {description.dump()});
    const auto without_handler = run_program("rtcday", {}, {nlohmann::json{{"clock", description["clock"]}}.dump()});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    const size_t written_by_guest = 16 * 0xFFFF;  // a 17th would pass 1 MiB
    EXPECT_EQ(run.output.size(), without_handler.output.size() + written_by_guest);
    EXPECT_NE(run.output.rfind("Year........:  24"), std::string::npos);
    EXPECT_GT(run.output.rfind("Year........:  24"), written_by_guest);
}

}  // namespace
