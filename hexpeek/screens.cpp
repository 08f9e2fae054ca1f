/*
 * Prints fixed texts to the console line by line. Banner and usage screen take their heading from
 * title_line, so the two cannot differ. The usage screen clears first and ends the program last,
 * so its caller gets no control back.
 */
#include "hexpeek/screens.hpp"

#include "common/console.hpp"

std::string title_line() {
    return "Q7 Demo of Dumping Memory v1.0" + std::string(9, ' ') + "Linux stand-in edition";
}

void print_banner() {
    print_text("", PrintEnd::NewLine);
    print_text(title_line(), PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
}

namespace {

// leading_blanks must not be negative: the cast would turn -1 into a huge length, and building the
// string would throw.
void print_line(int leading_blanks, const std::string& text) {
    print_text(std::string(size_t(leading_blanks), ' ') + text, PrintEnd::NewLine);
}

}  // namespace

void show_usage_screen() {
    clear_screen();
    print_line(0, title_line());
    print_line(0, "");
    print_line(0, "Usage:  HEXPEEK Segment:Offset");
    print_line(0, "");
    print_line(8, "Segment is the memory segment");
    print_line(8, "Offset is the memory offset");
    print_line(0, "");
    print_line(0, "Numbers are integer by default.  To enter a hexadecimal number,");
    print_line(0, "prefix the number with &H.  For example &H400 is 400 hex.");
    print_line(0, "");
    print_line(0, "HEXPEEK will then display 64 bytes starting at the given location");
    print_line(0, "in hexadecimal.");
    print_line(0, "");
    end_program();
}
