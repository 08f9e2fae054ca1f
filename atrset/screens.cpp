/*
 * Prints the program's fixed texts. The banner ends with a column header that moves from print
 * zone to print zone in the order name, size, previous, new; the file listing prints its rows the
 * same way, so a change to one needs the same change in the other. The usage screen clears the
 * banner away, repeats the title and ends the program, so no listing can follow it.
 */
#include "atrset/screens.hpp"

#include "common/console.hpp"

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this translation unit.
const std::string title_line = "Q7 ATRSET v1.0" + std::string(14, ' ') + "DOS attributes of Linux files";

void print_banner() {
    print_text("", PrintEnd::NewLine);
    print_text(title_line, PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
    print_text("Name", PrintEnd::NextZone);
    print_text("Size", PrintEnd::NextZone);
    print_text("Previous", PrintEnd::NextZone);
    print_text("New", PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
}

void show_usage_screen() {
    clear_screen();
    print_text(title_line, PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
    print_text("USAGE:  ATRSET filename [/R+][/R-][/H+][/H-][/S+][/S-][/A+][/A-]", PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
    print_text(std::string(15, ' ') + "filename  <- this is the file specification that you", PrintEnd::NewLine);
    print_text(std::string(28, ' ') + "either wish to view or change", PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
    print_text(std::string(15, ' ') + "[/letter + or -]", PrintEnd::NewLine);
    print_text(std::string(17, ' ') + "R   =  Read-Only", PrintEnd::NewLine);
    print_text(std::string(17, ' ') + "H   =  Hidden", PrintEnd::NewLine);
    print_text(std::string(17, ' ') + "S   =  System", PrintEnd::NewLine);
    print_text(std::string(17, ' ') + "A   =  Archive", PrintEnd::NewLine);
    print_text(std::string(17, ' ') + "+   =  adds the attribute to the file(s)", PrintEnd::NewLine);
    print_text(std::string(17, ' ') + "-   =  removes the attribute from the file(s)", PrintEnd::NewLine);
    print_text("", PrintEnd::NewLine);
    print_text("Have a thrilling day", PrintEnd::NewLine);
    end_program();
}
