/*
 * Holds the command table as data and makes the usage text, command help, man page and bash
 * completion from it. MakeCommands fills the table on the first call of Commands; ParseCommandLine
 * looks words up in it through FindCommand and FindOption, and the text makers walk it in table
 * order. They share small helpers: OptionHead and Synopsis shape option and command lines,
 * Paragraphs splits longer text, and Roff escapes it for the man page.
 */
#include "CommandTable.h"

#include "Folder.h"
#include "Text.h"

#include <cstring>

#ifndef QZLIST_VERSION
// Has to be a string literal, also when the build defines it, because ManPage pastes it between
// two literals.
#define QZLIST_VERSION "unknown"
#endif

namespace qzlist {
namespace {

// Shapes of the --json output. A field is always present; null stands for
// "none" (no file, no sort). New fields may be added; none is removed or
// changes meaning.
const char kSongJson[] =
    "{\"pos\": 1, \"name\": S, \"artist\": S, \"album\": S, \"serial\": N, \"added\": N (seconds since "
    "1970, 0 for unknown), \"played\": N, \"local\": {\"path\": S, \"format\": S} or null, \"net\": [S] "
    "(formats), \"media_codes\": [S], \"cloud\": S (format) or null}";
const char kListJson[] =
    "{\"list\": S (full name), \"count\": N, \"sort\": {\"type\": S, \"ascending\": B} or null, "
    "\"order\": S (\"sorted\", \"shuffled\", \"default\", \"unsorted\"), \"songs\": [SONG]}";

// The text in extra lands between the list's closing brace and the SONG part, so search reads:
// [SONG]} with "query": S and so on, where SONG is {...}.
std::string SongListJson(const char* extra) {
    return std::string(kListJson) + extra + ", where SONG is " + kSongJson;
}

// Entries are filled by position: name, args, summary, details, options, first, changes,
// printsData, json. Swapping the two neighbouring flags still compiles: true, false means that the
// command saves the folder and prints no data. Use "" and not null for args, details and json,
// because the text makers read their first character. Each name also needs a runner in kRunners of
// Commands.cpp, or RunCommand ends with an error.
std::vector<CommandSpec> MakeCommands() {
    const OptionSpec kLong{"--long", "-l", nullptr, "also the serial number, add date and play count"};
    std::vector<CommandSpec> c;
    c.push_back({"tree", "", "groups and lists with song counts and flags",
                 "Song counts come from the main file where it records them; a list whose count it does "
                 "not record is read. A list file that is missing is flagged; `validate` reads every file.",
                 {}, ArgKind::None, false, true,
                 "{\"main_file\": S, \"top\": S, \"lists\": [LIST], \"total_lists\": N, \"total_songs\": N}, where "
                 "LIST is {\"name\": S, \"full_name\": S, \"kind\": \"group\" or \"list\", \"songs\": N or null (a "
                 "group), \"file\": S or null, \"sort\": {\"type\": S, \"ascending\": B} or null, \"flags\": [S] "
                 "(\"session\", \"radio\", \"read-only\", \"virtual\", \"cd\"), \"problem\": S or null, \"lists\": "
                 "[LIST]}"});
    c.push_back({"lists", "", "the full names of every list, one a line (for scripts and completion)",
                 "Reads the main files only.",
                 {{"--slash", nullptr, nullptr, "without the top list, \"/\" between the names (as typed)"}},
                 ArgKind::None, false, true, "[S] (full names)"});
    c.push_back({"songs", "LIST", "the songs of a list",
                 "Reads the main files and the list's own file, nothing else.", {kLong}, ArgKind::List, false,
                 true, ""});
    c.push_back({"search", "LIST TEXT...", "mark the songs matching TEXT, also by pinyin (zhoujielun, zjl)",
                 "Matches the song name, artist or album, as plain text or pinyin. Reads the main files and "
                 "the list's own file.",
                 {{"--hits", nullptr, nullptr, "only the matching songs"}}, ArgKind::List, false, true, ""});
    c.push_back({"sort", "LIST TYPE", "sort by TYPE (0-15 or a name: name, artist, album, played, ...)",
                 "Without --asc or --desc the same sort again takes the other direction: ascending, "
                 "descending, ascending... (with --to-default: ascending, descending, then the default order).",
                 {{"--asc", nullptr, nullptr, "ascending, whatever the list's order was"},
                  {"--desc", nullptr, nullptr, "descending, whatever the list's order was"},
                  {"--to-default", nullptr, nullptr, "the third sort by the same type returns to default order"}},
                 ArgKind::List, true, true, ""});
    c.push_back({"shuffle", "LIST", "shuffle the list", "",
                 {{"--seed", nullptr, "N", "the same N gives the same order"}}, ArgKind::List, true, true, ""});
    c.push_back({"default", "LIST", "back to the list's default order", "", {}, ArgKind::List, true, true, ""});
    c.push_back({"dedupe", "LIST", "remove duplicate songs (keeps the first copy)", "",
                 {{"--keep-last", nullptr, nullptr, "keep the last copy of each instead"}}, ArgKind::List, true,
                 false, ""});
    c.push_back({"add", "LIST FILE...", "add local audio files (format from the extension)",
                 "A file named \"Artist - Title.ext\" gives the song's artist and title.",
                 {{"--at", nullptr, "POS", "insert before position POS (default: at the end)"}}, ArgKind::List,
                 true, false, ""});
    // The table cannot mark an option as required: CmdMove itself refuses a call without --to.
    c.push_back({"move", "LIST POS... --to POS", "move songs before position POS (last+1: to the end)", "",
                 {{"--to", nullptr, "POS", "where the songs go (required)"}}, ArgKind::List, true, false, ""});
    c.push_back({"delete", "LIST POS...", "delete songs (POS: 3, or 3-5)", "", {}, ArgKind::List, true, false,
                 ""});
    c.push_back({"mklist", "GROUP NAME", "create a list in a group",
                 "List names are at most 128 bytes in GBK (64 Chinese characters) and must be usable as file "
                 "names.",
                 {}, ArgKind::Group, true, false, ""});
    c.push_back({"rename", "LIST NAME", "rename a list (and its files)", "", {}, ArgKind::List, true, false, ""});
    c.push_back({"rmlist", "LIST", "delete a list and its file", "", {}, ArgKind::List, true, false, ""});
    // One spec serves import and export, so the limit "(import only)" has to stand in the help
    // text.
    const OptionSpec kFormat{"--format", nullptr, "F",
                             "the file's format, whatever its extension: m3u, m3u8, pls, xspf, qzl, old (import only)"};
    c.push_back({"import", "LIST FILE", "add the songs of a play list (.m3u .m3u8 .pls .xspf, old .xml, .qzl)",
                 "The format comes from the file's extension, or from --format. The encoding of an .m3u or .pls "
                 "file is detected unless --encoding names it. FILE \"-\" reads standard input, as a compact "
                 "list file unless --format says otherwise.",
                 {kFormat, {"--encoding", nullptr, "E", "the text encoding of an .m3u or .pls file"}}, ArgKind::List,
                 true, false, ""});
    // The changes flag is false although a file is written: it tells whether the play-list folder
    // gets saved. The same holds for backup, which takes the writer lock but writes archives.
    c.push_back({"export", "LIST FILE", "write a list's songs (.m3u .m3u8 .pls .xspf, .qzl)",
                 "The format comes from the file's extension, or from --format. FILE \"-\" writes standard "
                 "output, as a compact list file unless --format says otherwise; the report then goes to "
                 "standard error.",
                 {kFormat, {"--relative", nullptr, nullptr, "local paths relative to the output file's folder"},
                  {"--encoding", nullptr, "E", "gbk: an .m3u file in GBK (default UTF-8)"}},
                 ArgKind::List, false, false, ""});
    c.push_back({"open", "LIST FILE", "add the songs of a compact list file to a list",
                 "FILE \"-\" reads standard input.", {}, ArgKind::List, true, false, ""});
    c.push_back({"save", "", "write every list file and the main files anew through the library", "", {},
                 ArgKind::None, true, false, ""});
    c.push_back({"validate", "", "check the main file and every list file it names",
                 "Exits 0 when the folder is valid, 1 when it is not.", {}, ArgKind::None, false, true,
                 "{\"main_file\": S, \"main_valid\": B, \"error\": S or null, \"list_files\": N, \"read_back\": N, "
                 "\"problems\": [{\"list\": S, \"file\": S, \"reason\": S, \"salvageable\": N (songs a repair "
                 "would salvage) or null}], \"valid\": B}"});
    c.push_back({"repair", "", "salvage the songs of damaged list files (the damaged files are kept aside)",
                 "The library repairs each damaged list file as a player does on first access (with no backups to "
                 "restore from): the salvaged songs are written back, each damaged file kept beside as .damaged; "
                 "then the main file is saved.",
                 {}, ArgKind::None, true, false, ""});
    c.push_back({"backup", "ARCHIVE", "pack the folder's list files into ARCHIVE, its CD lists (CDList/) into ARCHIVE.cdlist",
                 "A backup holds the main file and every list file of the folder, and the CD-list main file with "
                 "the CD lists; an older backup of the same name stays whole until the new one is complete.",
                 {}, ArgKind::None, false, false, ""});
    c.push_back({"renew", "ARCHIVE", "restore the list files, and the CD lists from ARCHIVE.cdlist, as backed up",
                 "Both archives are checked before the folder is touched.", {}, ArgKind::None, true, false, ""});
    // Static because json is a bare pointer: the table goes on pointing at these strings after the
    // function has returned.
    static const std::string songsJson = SongListJson("");
    static const std::string searchJson =
        SongListJson(" with \"query\": S and \"hits\": N added, and \"hit\": B in each SONG");
    // A command that prints songs must be named here. Otherwise its json stays "" and CommandHelp
    // and ManPage leave the description out; tree, lists and validate carry shapes of their own.
    for (CommandSpec& cmd : c) {
        const std::string n = cmd.name;
        if (n == "songs" || n == "sort" || n == "shuffle" || n == "default") cmd.json = songsJson.c_str();
        if (n == "search") cmd.json = searchJson.c_str();
    }
    return c;
}

// Leaves at least one space, so a long head cannot run into the text after it. With width 26,
// "tree" gets 22 spaces, while a head of 26 bytes or more gets one and pushes its line out of the
// column. Width counts bytes, not characters.
std::string Pad(const std::string& s, size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

std::string OptionHead(const OptionSpec& o) {
    std::string head = o.shortName ? std::string(o.shortName) + ", " + o.name : o.name;
    if (o.value) head += std::string(" ") + o.value;
    return head;
}

// Gives "songs LIST [-l]" and "shuffle LIST [--seed N]": an option with a short name is shown by
// that alone.
std::string Synopsis(const CommandSpec& c) {
    std::string s = c.name;
    if (*c.args) s += std::string(" ") + c.args;
    for (const OptionSpec& o : c.options) {
        // Tested by name for any command, so a new command with an optional --to would lose it
        // from its synopsis.
        if (std::strcmp(o.name, "--to") == 0) continue;  // in the arguments already
        s += " [" + std::string(o.shortName ? o.shortName : o.name) + (o.value ? std::string(" ") + o.value : "") +
             "]";
    }
    return s;
}

// ManPage cuts these lines by position, so keep the shape: two spaces, one digit, two spaces,
// text, one line per code and no blank lines.
const char kExitCodes[] =
    "  0  done (validate: the folder is valid)\n"
    "  1  the command failed or found the folder not valid; the folder was left as it was\n"
    "  2  bad command line (unknown command or option, missing argument)\n"
    "  3  a fault of the tool itself\n";

// UsageText prints this as it stands, but ManPage words the same facts separately, so a change
// here is needed there too.
const char kEnvironment[] =
    "  QZDATADEF_LOG=off  the library writes no log files (a number N: only lines of\n"
    "                     level N and above; 2 keeps the error alerts). Each log file\n"
    "                     is kept under 1 MiB, with 3 older ones.\n";

// roff text: a leading dot or quote would be a request; backslashes escape.
std::string Roff(const std::string& text) {
    // A single pass over the input, so that the backslashes it adds are not escaped again: "--to"
    // becomes "\-\-to".
    std::string out;
    for (char ch : text) {
        if (ch == '\\') out += "\\e";
        else if (ch == '-') out += "\\-";
        else out += ch;
    }
    // Only the start of the whole text is guarded, so the text must not hold newlines: a later
    // line starting with a dot would be read as a request. The \& prints nothing and merely takes
    // the first place.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// "" gives no paragraphs and a final newline adds none, so kExitCodes yields exactly its four
// lines. A blank line in the middle comes back as an empty string.
std::vector<std::string> Paragraphs(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

// CommandLine keeps a pointer into this vector and Args a reference, so it must not be rebuilt or
// changed once made.
const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> commands = MakeCommands();
    return commands;
}

// ParseCommandLine acts on these by long name in a chain of its own: an option added here without
// a branch there is accepted and does nothing.
const std::vector<OptionSpec>& GlobalOptions() {
    static const std::vector<OptionSpec> options = {
        {"--main", nullptr, "NAME", "the main file's name in FOLDER"},
        {"--method", nullptr, "M", "how songs load when a command needs every list: worker (default), overlapped, demand"},
        {"--dry-run", "-n", nullptr, "change in memory only; touch nothing on disk"},
        {"--wait", nullptr, "SECONDS",
         "how long a changing command waits for another writer (default 30; 0: refuse at once). Writers take "
         "the lock file .qzdatadef.lock in FOLDER (flock), as a player does"},
        {"--quiet", "-q", nullptr, "no loading progress"},
        {"--json", nullptr, nullptr, "print the data as JSON (commands that print data)"},
        {"--tsv", nullptr, nullptr, "print the data as tab-separated lines with a header line"},
        {"--help", "-h", nullptr, "this text; after a command, that command's help"},
        {"--version", nullptr, nullptr, "the tool's and the library's versions"},
        {"--man", nullptr, nullptr, "print the man page (roff)"},
        {"--completion", nullptr, nullptr, "print the bash completion script"},
    };
    return options;
}

const CommandSpec* FindCommand(const std::string& name) {
    for (const CommandSpec& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& spelling) {
    // A null shortName must be ruled out before it is compared. The result points into the vector
    // passed in, which therefore has to outlive it.
    for (const OptionSpec& o : options)
        if (spelling == o.name || (o.shortName && spelling == o.shortName)) return &o;
    return nullptr;
}

std::string UsageText() {
    std::string out =
        "usage: qzlist [options] FOLDER COMMAND [ARGS]\n"
        "       qzlist COMMAND --help\n"
        "\n"
        "FOLDER is a play-list folder (its main file is " +
        ToUtf8(Folder::DefaultMainName()) +
        ") or a main file.\n"
        "LIST is a list's full name (\"播放列表->列表组1->默认列表\", or without the top\n"
        "list, \"列表组1->默认列表\"; \"/\" may stand for \"->\"), or its own name when no\n"
        "other list bears it. POS counts songs from 1, as `songs` lists them.\n"
        "Options may stand anywhere; \"--\" ends them. Commands that change the folder\n"
        "save it through the library; the others leave it as it is.\n"
        "\ncommands:\n";
    for (const CommandSpec& c : Commands()) {
        // The longest head, "move LIST POS... --to POS", has 25 bytes and just fits; anything over
        // 25 would break the alignment.
        std::string head = std::string(c.name) + (*c.args ? " " : "") + c.args;
        out += "  " + Pad(head, 26) + c.summary + "\n";
    }
    out += "\noptions:\n";
    for (const OptionSpec& o : GlobalOptions()) out += "  " + Pad(OptionHead(o), 18) + " " + o.help + "\n";
    out += "\nenvironment:\n";
    out += kEnvironment;
    out += "\nexit codes:\n";
    out += kExitCodes;
    return out;
}

std::string CommandHelp(const CommandSpec& c) {
    // The full stop is added here, as in ManPage, so summaries in the table carry none, while
    // details are whole sentences with their own.
    std::string out = "usage: qzlist [options] FOLDER " + Synopsis(c) + "\n\n" + c.summary + ".\n";
    for (const std::string& p : Paragraphs(c.details)) out += "\n" + p + "\n";
    if (!c.options.empty()) {
        out += "\noptions:\n";
        for (const OptionSpec& o : c.options) out += "  " + Pad(OptionHead(o), 18) + " " + o.help + "\n";
    }
    out += std::string("\n") + (c.changes ? "Changes the folder and saves it (not with -n)."
                                          : "Leaves the folder as it is.") + "\n";
    // The flag and the shape are shown independently: an entry with printsData set but an empty
    // json would offer --json without describing it.
    if (c.printsData) out += "Takes --json and --tsv.\n";
    if (*c.json) out += "\n--json prints " + std::string(c.json) + " (S a string, N a number, B true or false).\n";
    out += "\nexit codes:\n";
    out += kExitCodes;
    return out;
}

std::string VersionText() {
    return std::string("qzlist ") + QZLIST_VERSION + "\nQzDataDef library " + QzDataDefVersion() + "\n";
}

// Requests are written by hand and the table's text goes through Roff. A request counts only at
// the start of a line, so each piece ends with a newline before the next begins.
std::string ManPage() {
    std::string m;
    m += ".TH QZLIST 1 \"\" \"QzDataDef " QZLIST_VERSION "\" \"User Commands\"\n";
    m += ".SH NAME\nqzlist \\- show and change a play\\-list folder through the QzDataDef library\n";
    // Kept out of Roff, which would escape the font switches \fI, \fB and \fR; the hyphens are
    // therefore escaped by hand.
    m += ".SH SYNOPSIS\n.B qzlist\n[\\fIoptions\\fR] \\fIFOLDER\\fR \\fICOMMAND\\fR [\\fIARGS\\fR]\n.br\n"
         ".B qzlist\n\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n";
    m += ".SH DESCRIPTION\n" + Roff("FOLDER is a play-list folder (its main file is " +
                                    ToUtf8(Folder::DefaultMainName()) + ") or a main file. LIST is a list's full "
                                    "name (\"播放列表->列表组1->默认列表\", or without the top list; \"/\" may "
                                    "stand for \"->\"), or its own name when no other list bears it. POS counts "
                                    "songs from 1. Options may stand anywhere; \"--\" ends them.") + "\n";
    m += ".SH OPTIONS\n";
    // .TP takes the next line as the tag and what follows as its indented body, hence one line for
    // the option head and another for the help.
    for (const OptionSpec& o : GlobalOptions()) m += ".TP\n.B " + Roff(OptionHead(o)) + "\n" + Roff(o.help) + "\n";
    m += ".SH COMMANDS\n";
    for (const CommandSpec& c : Commands()) {
        m += ".SS " + Roff(Synopsis(c)) + "\n" + Roff(std::string(c.summary) + ".") + "\n";
        for (const std::string& p : Paragraphs(c.details)) m += ".PP\n" + Roff(p) + "\n";
        for (const OptionSpec& o : c.options) m += ".TP\n.B " + Roff(OptionHead(o)) + "\n" + Roff(o.help) + "\n";
        if (*c.json) m += ".PP\n" + Roff("--json prints " + std::string(c.json) + ".") + "\n";
    }
    // After C++ has halved the backslashes, the text holds \t, \n, \r, \0 and \\; Roff makes each
    // backslash \e, so the page shows them literally.
    m += ".SH OUTPUT\n" +
         Roff("With --json a command that prints data prints one JSON document (UTF-8); S stands for a string, N "
              "for a number, B for true or false. Fields are never removed or renamed; new ones may be added. "
              "With --tsv it prints a header line and one tab-separated line per row; a tab, newline, "
              "carriage return, NUL or backslash in a value is written as \\t, \\n, \\r, \\0 or \\\\.") +
         "\n";
    m += ".SH ENVIRONMENT\n.TP\n.B QZDATADEF_LOG\n" +
         Roff("off: the library writes no log files; a number N: only lines of level N and above (2 keeps the "
              "error alerts). Each log file is kept under 1 MiB, with 3 older ones.") +
         "\n";
    m += ".SH EXIT STATUS\n";
    for (const std::string& line : Paragraphs(kExitCodes)) {
        // In "  0  done" at is 2, so the tag is "0" and the text starts at 2 + 3 = 5. On a blank
        // line at would be npos and substr would throw.
        const size_t at = line.find_first_not_of(' ');
        m += ".TP\n.B " + line.substr(at, 1) + "\n" + Roff(line.substr(at + 3)) + "\n";
    }
    m += ".SH FILES\n" + Roff("FOLDER/" + ToUtf8(Folder::DefaultMainName()) +
                              " the main file; FOLDER/*.pl one file per list; FOLDER/CDList/ the CD lists.") + "\n";
    return m;
}

std::string BashCompletion() {
    std::string commands, globals, valued, perCommand, lists;
    for (const OptionSpec& o : GlobalOptions()) {
        globals += std::string(globals.empty() ? "" : " ") + o.name + (o.shortName ? std::string(" ") + o.shortName : "");
        // Only long names enter this pattern, which is enough as long as no option with a value
        // has a short name.
        if (o.value) valued += std::string(valued.empty() ? "" : "|") + o.name;
    }
    for (const CommandSpec& c : Commands()) {
        commands += std::string(commands.empty() ? "" : " ") + c.name;
        std::string opts;
        for (const OptionSpec& o : c.options) {
            opts += std::string(opts.empty() ? "" : " ") + o.name + (o.shortName ? std::string(" ") + o.shortName : "");
            // The "|" needs no test for an empty string, because the global options with values
            // have already begun the pattern. Import and export both add --format and --encoding;
            // a repeated alternative does no harm in a shell case.
            if (o.value) valued += std::string("|") + o.name;
        }
        // Makes one case branch per command, such as: move) opts="--to" ;; and a command without
        // options gets an empty opts.
        perCommand += std::string("        ") + c.name + ") opts=\"" + opts + "\" ;;\n";
        // For these commands the script completes the first argument with list names, which it
        // gets by running qzlist itself with "lists --slash". It splits that output at newlines
        // only, so names with spaces stay whole, and quotes each name with %q.
        if (c.first != ArgKind::None) lists += std::string(lists.empty() ? "" : "|") + c.name;
    }
    std::string s;
    s += "# bash completion for qzlist (made by `qzlist --completion`, from its command table)\n";
    // The loop must read the words before the cursor as ParseCommandLine would: "--" ends the
    // options, an option with a value takes the next word, the first other word is the folder, the
    // second the command, and npos counts the rest. After "F move L --to 3" the 3 has been skipped
    // and npos is 1, so file names are offered. The --method branch has to stand before the
    // general pattern, which contains --method too, because case takes the first match.
    s += "_qzlist() {\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    local i w folder= command= npos=0 ddash=\n"
         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        w=${COMP_WORDS[i]}\n"
         "        if [[ -z $ddash && $w == -- ]]; then ddash=1; continue; fi\n"
         "        if [[ -z $ddash && $w == -* ]]; then\n"
         "            case $w in " + valued + ") ((i++)) ;; esac\n"
         "            continue\n"
         "        fi\n"
         "        if [[ -z $folder ]]; then folder=$w; elif [[ -z $command ]]; then command=$w; else ((npos++)); fi\n"
         "    done\n"
         "    case $prev in\n"
         "        --method) COMPREPLY=($(compgen -W \"worker overlapped demand\" -- \"$cur\")); return ;;\n"
         "        " + valued + ") return ;;\n"
         "    esac\n"
         "    local opts=\n"
         "    case $command in\n" + perCommand +
         "    esac\n"
         "    if [[ -z $ddash && $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"" + globals + " $opts\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    if [[ -z $folder ]]; then\n"
         "        COMPREPLY=($(compgen -d -- \"$cur\")); compopt -o filenames 2>/dev/null\n"
         "    elif [[ -z $command ]]; then\n"
         "        COMPREPLY=($(compgen -W \"" + commands + "\" -- \"$cur\"))\n"
         "    elif [[ $npos == 0 ]] && case $command in " + lists + ") true ;; *) false ;; esac; then\n"
         "        local IFS=$'\\n' name\n"
         "        COMPREPLY=()\n"
         "        for name in $(qzlist -q \"$folder\" lists --slash 2>/dev/null); do\n"
         "            [[ $name == \"$cur\"* ]] && COMPREPLY+=(\"$(printf '%q' \"$name\")\")\n"
         "        done\n"
         "    else\n"
         "        COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null\n"
         "    fi\n"
         "}\n"
         "complete -F _qzlist qzlist\n";
    return s;
}

}  // namespace qzlist
