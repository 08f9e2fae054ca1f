// Machine descriptions: what is accepted, and the one-line message for
// what is not.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "pc/description/machine_description.hpp"
#include "support/fifo_watchdog.hpp"
#include "support/run_program.hpp"

namespace {

// Parses text held in memory; "m.json" is only the label that opens each message. On success
// `message` is emptied, on failure it holds the full line and the result is nullopt, so a test can
// check either side.
std::optional<pc::MachineDescription> parse(const std::string& text, std::string& message) {
    pc::DescriptionRead read = pc::parse_machine_description(text, "m.json");
    message = read.ok() ? "" : read.error().message;
    if (!read.ok()) return std::nullopt;
    // Moved out of the local result, so that a large memory entry is not copied.
    return std::move(read.value());
}

// "[0,0,...]": `count` values in an array, one more with it.
std::string array_of_zeros(size_t count) {
    // The first zero is written before the loop, which therefore starts at 1: a count of 3 gives
    // "[0,0,0]", which is four values when the array itself is counted.
    std::string text = "[0";
    for (size_t i = 1; i < count; ++i) text += ",0";
    return text + "]";
}

// `count` bytes of 00 as hex pairs.
std::string zero_pairs(size_t count) {
    // Two characters for each byte and no blanks, so 3 gives "000000".
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "00";
    return text;
}

// What an entry over the command tail is told.
const std::string over_the_tail =
    "lays bytes over the command tail (0FF0:0080 to 0FF0:00FF), which holds the program's arguments";

}  // namespace

// Every refusal is one line, "FILE: where: what is wrong"; bytes that come
// from the file (keys, paths, the JSON reader's quote of the input) are
// shown as \xHH when they are control bytes or above 7Eh. "DIR" in a case
// stands for a fresh directory holding a FIFO "fifo", a file "plain" and
// a symbolic link to nothing, "dangling".
TEST(MachineDescription, RefusesWithOneLineEach) {
    // Many cases come in pairs around a bound. Nine brackets inside the outer object make 10
    // levels and fail only for their type, while ten fail for depth. An array of 65,535 zeros is
    // 65,536 values and passes the count; one zero more does not. The tail is the linear range
    // 0FF80h to 0FFFFh, so 0000:FFFF hits its last byte and 0FF8:0000 its first.
    const struct {
        // A std::string and not a char pointer, because two cases hold a NUL byte and are built
        // with an explicit length: 2 bytes of "{}", the NUL and 13 more make 16. The message
        // counts from 1 and so names byte 3.
        std::string json;
        // The complete line, compared for equality; a change of wording in the parser has to be
        // made here too.
        std::string message;
    } cases[] = {
        {"{", "m.json: not valid JSON: parse error at line 1, column 2: syntax error while parsing object key - "
              "unexpected end of input; expected string literal"},
        {"[]", "m.json: description: must be an object"},
        {"{} {}", "m.json: not valid JSON: parse error at line 1, column 4: syntax error while parsing value - "
                  "unexpected '{'; expected end of input"},
        {std::string("{}\0{\"screen\": 1}", 16), "m.json: not valid JSON: a NUL byte at byte 3"},
        {std::string("{\"a\": \"\0\"}", 10), "m.json: not valid JSON: a NUL byte at byte 8"},
        {"{\"screen\": \"\xE9\"}", "m.json: not valid JSON: parse error at line 1, column 14: syntax error while "
                                   "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\\xE9\"'"},
        {"{\"screen\": \"" + std::string(5000, 's') + "\n\"}",  // only the end of a long token is quoted
         "m.json: not valid JSON: parse error at line 2, column 0: syntax error while parsing value - invalid "
         "string: control character U+000A (LF) must be escaped to \\\\u000A or \\\\n; last read: '..." +
             std::string(32, 's') + "<U+000A>'"},
        {R"({"screne": {}})", "m.json: description: unknown key \"screne\""},
        {"{\"\\u001b[2J\\nx\": 1}", "m.json: description: unknown key \"\\x1B[2J\\x0Ax\""},
        {"{\"caf\xC3\xA9\\\\\": 1}", "m.json: description: unknown key \"caf\\xC3\\xA9\\\\\""},
        {R"({"screen": {"columns": 60}})", "m.json: screen.columns: must be 80 or 40"},
        {R"({"screen": {"rows": 1}})", "m.json: screen.rows: out of range"},
        {R"({"screen": {"rows": 300}})", "m.json: screen.rows: out of range"},
        {R"({"screen": {"cursor": [26, 1]}})", "m.json: screen.cursor: out of range"},
        {R"({"screen": {"cursor": [1]}})", "m.json: screen.cursor: must be [row, column]"},
        {R"({"screen": {"lines": ["€"]}})", "m.json: screen.lines[0]: holds a character outside the PC's character set"},
        {R"({"screen": {"columns": "80"}})", "m.json: screen.columns: must be an integer or a string \"0x...\""},
        {R"({"screen": {"columns": "0x"}})", "m.json: screen.columns: must be an integer or a string \"0x...\""},
        {R"({"screen": {"columns": "0x5G"}})", "m.json: screen.columns: bad hexadecimal digits"},
        {R"({"clock": {"cx": "0x0000000000010000"}})", "m.json: clock.cx: out of range"},
        {R"({"clock": {"cx": "0x1000000000000000"}})", "m.json: clock.cx: out of range"},
        {R"({"console": {"output": "file"}})", "m.json: console.output: must be \"console\" or \"redirected\""},
        {R"({"clock": {"date": "2024-02-30"}})", "m.json: clock.date: \"2024-02-30\" is no date: February 2024 has 29 days"},
        {R"({"clock": {"date": "2023-02-29"}})", "m.json: clock.date: \"2023-02-29\" is no date: February 2023 has 28 days"},
        {R"({"clock": {"date": "1900-02-29"}})", "m.json: clock.date: \"1900-02-29\" is no date: February 1900 has 28 days"},
        {R"({"clock": {"date": "2024-01-00"}})", "m.json: clock.date: \"2024-01-00\" is no date: there is no day 0"},
        {R"({"clock": {"date": "2024-00-10"}})", "m.json: clock.date: \"2024-00-10\" is no date: there is no month 0"},
        {R"({"clock": {"date": "2024-13-01"}})", "m.json: clock.date: \"2024-13-01\" is no date: there is no month 13"},
        {R"({"clock": {"date": "2024-04-31"}})", "m.json: clock.date: \"2024-04-31\" is no date: April 2024 has 30 days"},
        {R"({"clock": {"date": "2024-1-1"}})", "m.json: clock.date: must be a date \"YYYY-MM-DD\""},
        {R"({"clock": {"date": " 024-12-31"}})", "m.json: clock.date: must be a date \"YYYY-MM-DD\""},
        {R"({"clock": {"date": "+024-12-31"}})", "m.json: clock.date: must be a date \"YYYY-MM-DD\""},
        {R"({"clock": {"date": "-024-12-31"}})", "m.json: clock.date: must be a date \"YYYY-MM-DD\""},
        {R"({"clock": {"date": "2024-+1-01"}})", "m.json: clock.date: must be a date \"YYYY-MM-DD\""},
        {R"({"clock": {"date": "2024-12- 1"}})", "m.json: clock.date: must be a date \"YYYY-MM-DD\""},
        {R"({"clock": {"date": "2024-12-31x"}})", "m.json: clock.date: must be a date \"YYYY-MM-DD\""},
        {R"({"clock": {"cx": "0x10000"}})", "m.json: clock.cx: out of range"},
        {R"({"clock": {"cx": -1}})", "m.json: clock.cx: out of range"},
        {R"({"clock": {"cx": 18446744073709551615}})", "m.json: clock.cx: out of range"},
        {R"({"clock": {"date": "2024-01-01", "stopped": true}})",
         "m.json: clock: needs exactly one of \"date\", \"cx\"/\"dx\" or \"stopped\""},
        {R"({"clock": {"stopped": false}})", "m.json: clock.stopped: must be true when given"},
        {R"({"memory": [{"at": "B800", "bytes": "00"}]})", "m.json: memory[0].at: must be \"SSSS:OOOO\" in hexadecimal"},
        {R"({"memory": [{"at": "B800:0", "bytes": "0"}]})",
         "m.json: memory[0].bytes: must be hex pairs, blanks allowed between pairs"},
        {R"({"memory": [{"at": "B800:0"}]})", "m.json: memory[0]: needs one of \"bytes\" or \"file\""},
        {R"({"memory": [{"at": "B800:0", "file": "/nonexistent/q7"}]})",
         "m.json: memory[0].file: \"/nonexistent/q7\" cannot be read: No such file or directory"},
        {R"({"memory": [{"at": "B800:0", "file": "DIR"}]})", "m.json: memory[0].file: \"DIR\" is a directory"},
        {R"({"memory": [{"at": "B800:0", "file": "DIR/fifo"}]})", "m.json: memory[0].file: \"DIR/fifo\" is a FIFO"},
        {R"({"memory": [{"at": "B800:0", "file": "DIR/plain/x"}]})",
         "m.json: memory[0].file: \"DIR/plain/x\" cannot be read: Not a directory"},
        {R"({"memory": [{"at": "B800:0", "file": "/dev/zero"}]})",
         "m.json: memory[0].file: \"/dev/zero\" is a character device"},
        {R"({"video": {"vbe": {"signature": "VES"}}})", "m.json: video.vbe.signature: must be 4 characters"},
        {R"({"video": {"rom": "/nonexistent/rom.bin"}})",
         "m.json: video.rom: \"/nonexistent/rom.bin\" cannot be read: No such file or directory"},
        {R"({"video": {"rom": "DIR/fifo"}})", "m.json: video.rom: \"DIR/fifo\" is a FIFO"},
        {"{\"video\": {\"rom\": \"/nonexistent/\\u001b[2J\\n\\u00e9\"}}",
         "m.json: video.rom: \"/nonexistent/\\x1B[2J\\x0A\\xC3\\xA9\" cannot be read: No such file or directory"},
        {R"({"drives": {"CD": "/tmp"}})", "m.json: drives: \"CD\" is not a drive letter"},
        {"{\"drives\": {\"\\u0007\\u0080\": \"/tmp\"}}", "m.json: drives: \"\\x07\\xC2\\x80\" is not a drive letter"},
        {R"({"drives": {"C": ""}})", "m.json: drives.C: must name a directory"},
        // A drive's root is opened as the description is read.
        {R"({"drives": {"D": "DIR/missing"}})", "m.json: drives.D: \"DIR/missing\" cannot be opened: No such file or directory"},
        {R"({"drives": {"D": "DIR/plain"}})", "m.json: drives.D: \"DIR/plain\" is not a directory"},
        {R"({"drives": {"D": "DIR/fifo"}})", "m.json: drives.D: \"DIR/fifo\" is not a directory"},
        {R"({"drives": {"D": "DIR/plain/below"}})", "m.json: drives.D: \"DIR/plain/below\" is not a directory"},
        {R"({"drives": {"C": "DIR", "D": "DIR/dangling"}})",
         "m.json: drives.D: \"DIR/dangling\" cannot be opened: No such file or directory"},
        {R"({"directory": "SUB"})", "m.json: directory: must be a drive and path such as \"C:\\\\SUB\""},
        {R"({"faults": {"set_attributes": {"A.TXT": "five"}}})",
         "m.json: faults.set_attributes.A.TXT: must be an integer or a string \"0x...\""},
        {"{\"faults\": {\"set_attributes\": {\"\\n\": 0}}}", "m.json: faults.set_attributes.\\x0A: out of range"},
        // Names no file can have for DOS: a blank, a drive or a path, a
        // wildcard, a name too long, a device's name.
        {R"({"faults": {"set_attributes": {"A.TXT ": 5}}})",
         "m.json: faults.set_attributes: \"A.TXT \" is not a short name such as \"A.TXT\""},
        {R"({"faults": {"set_attributes": {"C:\\A.TXT": 5}}})",
         "m.json: faults.set_attributes: \"C:\\\\A.TXT\" is not a short name such as \"A.TXT\""},
        {R"({"faults": {"set_attributes": {"*.*": 5}}})",
         "m.json: faults.set_attributes: \"*.*\" is not a short name such as \"A.TXT\""},
        {R"({"faults": {"set_attributes": {"LONGNAME1.TXT": 5}}})",
         "m.json: faults.set_attributes: \"LONGNAME1.TXT\" is not a short name such as \"A.TXT\""},
        {R"({"faults": {"set_attributes": {"con.txt": 5}}})",
         "m.json: faults.set_attributes: \"con.txt\" is not a short name such as \"A.TXT\""},
        {R"({"faults": {"set_attributes": {"": 5}}})",
         "m.json: faults.set_attributes: \"\" is not a short name such as \"A.TXT\""},
        {R"({"keyboard": 5})", "m.json: keyboard: must be a string"},
        // The command tail, 0FF0:0080 to 0FF0:00FF, is the program's
        // arguments: no entry may touch a byte of it, however it is named.
        {R"({"memory": [{"at": "0FF0:0080", "bytes": "05 20 2A 2E 2A 0D"}]})", "m.json: memory[0]: " + over_the_tail},
        {R"({"memory": [{"at": "0FF0:007F", "bytes": "00 00"}]})", "m.json: memory[0]: " + over_the_tail},
        {R"({"memory": [{"at": "0000:FFFF", "bytes": "00"}]})", "m.json: memory[0]: " + over_the_tail},
        {R"({"memory": [{"at": "0FF0:0000", "bytes": "CD 20"}, {"at": "0FF8:0000", "bytes": "00"}]})",
         "m.json: memory[1]: " + over_the_tail},
        {R"({"memory": [{"at": "0FF0:007F", "file": "DIR/plain"}]})", "m.json: memory[0]: " + over_the_tail},
        // Laid wrapping at the 1 MiB end, from FFFFFh on up to FF80h.
        {R"({"memory": [{"at": "F000:FFFF", "bytes": ")" + zero_pairs(0xFF82) + "\"}]}",
         "m.json: memory[0]: " + over_the_tail},
        // Bounds, checked as the text is read, and a key given twice.
        {R"({"drives": {"C": "/a", "C": "/b"}})", "m.json: drives: \"C\" given twice"},
        {R"({"clock": {"date": "2024-01-01"}, "clock": {"stopped": true}})", "m.json: description: \"clock\" given twice"},
        {R"({"memory": [{"at": "0:0", "bytes": "00"}, {"at": "0:0", "at": "1:0", "bytes": "00"}]})",
         "m.json: memory[1]: \"at\" given twice"},
        {"{\"\\u001b\": 1, \"\\u001b\": 2}", "m.json: description: \"\\x1B\" given twice"},
        {"{\"keyboard\": \"" + std::string(4097, 'k') + "\"}", "m.json: keyboard: longer than 4096 bytes"},
        {"{\"keyboard\": \"" + std::string(1025, 'k') + "\"}", "m.json: keyboard: more than 1024 keys"},
        {R"({"faults": {"set_attributes": {"A.TXT": 5, "a.txt": 6}}})",
         "m.json: faults.set_attributes: \"A.TXT\" given twice"},
        {R"({"faults": {"set_attributes": {"ABC": 5, "abc.": 6}}})",
         "m.json: faults.set_attributes: \"ABC\" given twice"},
        // Twice in one object with others between them, at the top and
        // further in.
        {R"({"clock": {"date": "2024-01-01"}, "console": {}, "clock": {"stopped": true}})",
         "m.json: description: \"clock\" given twice"},
        {R"({"screen": {"rows": 25, "lines": ["a"], "cursor": [1, 1], "rows": 30}})",
         "m.json: screen: \"rows\" given twice"},
        {R"({"memory": [{"at": "0:0", "bytes": "00"}, {"at": "0:0", "file": ")" + std::string(4097, 'f') + "\"}]}",
         "m.json: memory[1].file: longer than 4096 bytes"},
        {R"({"screen": {"lines": ["", ")" + std::string(4097, 'l') + "\"]}}",
         "m.json: screen.lines[1]: longer than 4096 bytes"},
        {"{\"" + std::string(4097, 'K') + "\": 1}", "m.json: description: a key longer than 4096 bytes"},
        {"{\"screen\": " + std::string(10, '[') + std::string(10, ']') + "}",
         "m.json: description: nested deeper than 10 levels"},
        {"{\"screen\": " + std::string(9, '[') + std::string(9, ']') + "}", "m.json: screen: must be an object"},
        {array_of_zeros(65535), "m.json: description: must be an object"},  // 65,536 values with the array
        {array_of_zeros(65536), "m.json: description: more than 65536 values"},
    };
    const std::string directory = q7test::make_temp_directory();
    // Opening a FIFO to read normally blocks until a writer comes, so a parser that opened it
    // without care would hang instead of refusing it.
    ASSERT_EQ(mkfifo((directory + "/fifo").c_str(), 0600), 0);
    // The length matters: laid at 0FF0:007F, the first of these two bytes falls just below the
    // command tail and the second on its first byte, which the case with this file relies on.
    q7test::write_file(directory + "/plain", "{}");
    // The target is relative to the directory and is not created there, so following the link ends
    // in "No such file or directory".
    ASSERT_EQ(symlink("gone", (directory + "/dangling").c_str()), 0);
    for (const auto& c : cases) {
        // Copies, since the table is const and the placeholder has to be replaced in the input and
        // in the message alike.
        std::string json = c.json, expected = c.message;
        // Each search starts again from the beginning of the text, so the loop ends only if the
        // temporary directory's own path does not contain "DIR". The match is case-sensitive,
        // which leaves "directory" in keys and messages alone.
        for (std::string* text : {&json, &expected})
            for (size_t at; (at = text->find("DIR")) != std::string::npos;) text->replace(at, 3, directory);
        std::string message;
        // Made anew for each case and before the parse, so that it is already watching when the
        // parser might open the FIFO, and a wait is charged to the case that caused it.
        q7test::FifoWatchdog watchdog(directory + "/fifo");
        // Expectations and not assertions, so that one wrong message does not hide the cases after
        // it; the JSON tells which case failed.
        EXPECT_FALSE(parse(json, message)) << json;
        EXPECT_EQ(message, expected) << json;
        // The right message does not prove this by itself: a parser could wait on the FIFO first
        // and refuse it afterwards.
        EXPECT_FALSE(watchdog.reader_waited()) << json << ": waited for a writer";
    }
}

// What the format allows, which a stricter reading might refuse.
TEST(MachineDescription, AcceptsWhatTheFormatAllows) {
    // Reused by each parse below; the helper overwrites it every time, so nothing is left over
    // from the call before.
    std::string message;
    auto d = parse("\xEF\xBB\xBF{\"clock\": {\"cx\": \"0x0000000000000008\", \"dx\": \"0X00fF\"}} \r\n\t", message);
    ASSERT_TRUE(d) << "a byte-order mark, hexadecimal with leading zeros, blanks after the JSON: " << message;
    EXPECT_EQ(d->clock->cx, 8);
    // "0X00fF" also shows that the prefix may have a capital X and that the digits may mix cases.
    EXPECT_EQ(d->clock->dx, 0xFF);
    // Far more digits than a 64-bit number has room for, so the range must be judged by the value
    // and not by the length. The refusals hold the other side: 0x1000000000000000 has only 16
    // digits and is out of range.
    d = parse(R"({"clock": {"cx": "0x000000000000000000000000000000000000000000000000FFFF", "dx": "0x0"}})", message);
    ASSERT_TRUE(d) << "any number of leading zeros: " << message;
    EXPECT_EQ(d->clock->cx, 0xFFFF);
    EXPECT_EQ(d->clock->dx, 0);
    // This parse is meant to fail, but later than the length check: no file can have such a name,
    // so the system's own error shows that the string was accepted and used. One byte more is
    // refused as "longer than 4096 bytes".
    d = parse(R"({"video": {"rom": ")" + std::string(4096, 'r') + "\"}}", message);
    EXPECT_EQ(message, "m.json: video.rom: \"" + std::string(4096, 'r') + "\" cannot be read: File name too long")
        << "a string of the most bytes allowed is read";
    // Each letter is one key here, so this is exactly the limit; the refusals try 1025.
    d = parse("{\"keyboard\": \"" + std::string(1024, 'k') + "\"}", message);
    ASSERT_TRUE(d) << "the most keys allowed: " << message;
    // A memory entry's bytes only the file's size bounds: 1 MiB as hex pairs.
    std::string pairs;
    // The first pair has no blank before it and the others do, which gives 2 + 3 * 1,048,575 =
    // 3,145,727 characters, far beyond the 4096 bytes that bound other strings.
    for (int i = 0; i < (1 << 20); ++i) pairs += i ? " 5A" : "A5";
    // (Read whole: 1 MiB covers the command tail too, which only then is
    // found.)
    d = parse(R"({"memory": [{"at": "0:0", "bytes": ")" + pairs + "\"}]}", message);
    // Being told of the overlap, and not of a length, is the sign that the long string was
    // accepted.
    EXPECT_EQ(message, "m.json: memory[0]: " + over_the_tail) << "1 MiB of memory as hex pairs";
    // Right up to the command tail, on either side of it, and wrapping at
    // the 1 MiB end to just below it.
    d = parse(R"({"memory": [{"at": "0FF0:0000", "bytes": ")" + zero_pairs(0x80) + R"("},
                             {"at": "0FF0:0100", "bytes": "00"},
                             {"at": "F000:FFFF", "bytes": ")" + zero_pairs(0xFF81) + "\"}]}",
              message);
    // The first entry fills 0FF00h to 0FF7Fh and the second lies at 10000h, one past the tail. The
    // third puts one byte at FFFFFh and its other FF80h bytes at 0 to FF7Fh. With a single byte
    // more it would reach FF80h, which is the refused case above.
    ASSERT_TRUE(d) << "the bytes beside the command tail: " << message;
    // An entry that wraps is kept in one piece, with all its bytes, and is not split or cut at the
    // 1 MiB end.
    EXPECT_EQ(d->memory[2].bytes.size(), 0xFF81u);
    d = parse(R"({"clock": {"date": "0000-02-29"}})", message);
    ASSERT_TRUE(d) << "year 0000, a leap year: " << message;
    // Zero is a real year here, so it must not be taken as a sign that no date was given.
    EXPECT_EQ(d->clock->year, 0);
    // 2024 is a leap year as a multiple of 4 and 2000 as a multiple of 400, whereas the refusals
    // have 1900, a multiple of 100 only. The other two are the last and the first day of a year.
    for (const char* date : {"2024-02-29", "2000-02-29", "2023-12-31", "2023-01-01"}) {
        d = parse(std::string(R"({"clock": {"date": ")") + date + "\"}}", message);
        ASSERT_TRUE(d) << date << ": " << message;
        // The day starts at index 8 of "YYYY-MM-DD": "2023-01-01" gives "01", which stoi reads as
        // 1.
        EXPECT_EQ(d->clock->day, std::stoi(std::string(date).substr(8))) << date;
    }
}

// One description with all sections together, mixing the spellings a value may have. The checks
// below pick out values that are converted, normalized or filled in on the way; for the others,
// such as the cursor, the snapshot and the directory, the test shows only that they are accepted.
TEST(MachineDescription, ReadsEveryKey) {
    std::string message;
    const auto d = parse(R"({
        "screen": {"columns": 40, "rows": "0x32", "cursor": [3, 4], "lines": ["A░"], "snapshot": "/tmp/s"},
        "console": {"output": "redirected", "input": "console"},
        "keyboard": "xy",
        "clock": {"cx": "0x2024", "dx": 4657},
        "memory": [{"at": "B800:0010", "bytes": "41 4243"}],
        "video": {"combination": null, "vbe": {"status": "0x014F"}},
        "drives": {"c": "/tmp"}, "directory": "C:\\SUB",
        "faults": {"set_attributes": {"a.txt": 5}}})",
                         message);
    // Asserted, since everything below dereferences the result.
    ASSERT_TRUE(d) << message;
    EXPECT_EQ(d->screen->columns, 40);
    // Given as the string "0x32", which is 3 * 16 + 2 = 50; numbers may be written either way in
    // any of these fields.
    EXPECT_EQ(d->screen->rows, 50);
    // The JSON is UTF-8, but the screen holds the PC's character set, where the light shade
    // character is the single byte B0h.
    EXPECT_EQ(d->screen->lines[0], "A\xB0");
    EXPECT_EQ(d->console.output, pc::StreamKind::Redirected);
    EXPECT_EQ(d->clock->cx, 0x2024);
    // A plain decimal number this time, equal to 0x1231.
    EXPECT_EQ(d->clock->dx, 4657);
    // Segment and offset are joined into a linear address: B800h * 16 + 0010h = B8010h.
    EXPECT_EQ(d->memory[0].address, 0xB8010u);
    // The blank in "41 4243" separates nothing but pairs, so it may be left out between some of
    // them.
    EXPECT_EQ(d->memory[0].bytes, (std::vector<uint8_t>{0x41, 0x42, 0x43}));
    // Two layers of optional: the outer one says that the key was given, the inner one is empty
    // because its value was null. Folding them into one would make a null look the same as a
    // missing key.
    ASSERT_TRUE(d->video->combination.has_value());
    EXPECT_FALSE(d->video->combination->has_value());  // firmware without the service
    EXPECT_EQ((*d->video->vbe)->status, 0x014F);
    // The description gives only a status, so this is the default signature.
    EXPECT_EQ((*d->video->vbe)->signature, "VESA");
    // The letter was given as "c" and is stored as a capital, so look-ups have to use capitals.
    EXPECT_EQ(d->drives.at('C'), "/tmp");
    // File names are put in capitals as well, which is why the refusals treat "A.TXT" and "a.txt"
    // as the same key given twice.
    EXPECT_EQ(d->set_attributes_faults.at("A.TXT"), 5);
}

// The same refusal seen from outside, through a real program: the error must go to standard error
// with an exit code of its own, before the program has printed anything.
TEST(MachineDescription, BadFileStopsTheProgramBeforeItStarts) {
    const auto run = q7test::run_program("rtcday", {}, {R"({"clock": {"date": "tomorrow"}})"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    // Searched for and not compared whole, because the description is read from a real file here
    // and its path may stand before the name.
    EXPECT_NE(run.errors.find("machine.json: clock.date: must be a date"), std::string::npos) << run.errors;
    // A single line break shows that the message is one line and that nothing else was reported
    // after it.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
}
