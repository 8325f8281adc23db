// dbtool: looks into, checks, exports, copies, backs up and recovers database
// files with the runtime's own engine. Each command prints its help with
// --help; the exit code is 0 when the command did its work (a sound file for
// check), 1 when it failed or found damage, 2 for a usage mistake.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "dbtool/tool_command.h"

namespace {

// One entry per command: `name` is compared with `argv[1]`, and `run` receives the arguments after
// it. `help` is printed for --help, and again on standard error when `run` returns `kExitUsage`.
struct Command {
    const char* name;
    int (*run)(dbtool::Args);
    const char* help;
};

// The order here is the order in which `usage` lists the commands.
const Command kCommands[] = {
    {"info", dbtool::commandInfo,
     "usage: dbtool info FILE\n"
     "Prints the page size, page count, free pages, the transaction and row-id\n"
     "counters, and every table with its columns, key and row count.\n"},
    {"check", dbtool::commandCheck,
     "usage: dbtool check FILE\n"
     "Checks every page, tree, key order, long-value chain and record, and prints\n"
     "what it found per table. Each problem names its table, page and kind. The\n"
     "last line is \"ok\" for a sound file (exit code 0); for a damaged one it says\n"
     "how many problems were found (exit code 1).\n"},
    {"sql", dbtool::commandSql,
     "usage: dbtool sql FILE \"STATEMENT\" [--csv | --json | --table]\n"
     "       dbtool sql FILE            (an interactive shell)\n"
     "Runs one statement; a change is committed. A SELECT prints a header line\n"
     "and its rows (--table, the default, aligns columns; --csv writes RFC 4180;\n"
     "--json writes an array of objects). An error prints \"error CODE: MESSAGE\"\n"
     "and exits with 1.\n"
     "The shell reads statements ended by ';' (they may span lines) and the\n"
     "commands .tables, .schema [TABLE], .mode csv|table|json, .help and .quit.\n"},
    {"dump", dbtool::commandDump,
     "usage: dbtool dump FILE [--sqlite-blobs]\n"
     "Writes SQL text to standard output: CREATE TABLE with keys, then the rows as\n"
     "INSERTs, in one transaction. This engine (dbtool load), SQLite and PostgreSQL\n"
     "each load it to the same rows and values: dates 'YYYY-MM-DD', times\n"
     "'HH:MM:SS', booleans TRUE/FALSE, doubles with 17 digits, long texts whole,\n"
     "NULL columns left out of the INSERT. Long binary values are written as\n"
     "PostgreSQL's '\\x...' text; --sqlite-blobs writes SQLite's X'...' instead.\n"},
    {"load", dbtool::commandLoad,
     "usage: dbtool load FILE [SQL_FILE]   (reads standard input without SQL_FILE)\n"
     "Runs the statements of SQL text (as dump writes it) on FILE, creating FILE\n"
     "when it does not exist, in one transaction: any failing statement is\n"
     "reported with its line number and nothing is kept.\n"},
    {"export", dbtool::commandExport,
     "usage: dbtool export FILE TABLE OUT.csv\n"
     "Writes a table as CSV (RFC 4180, CRLF line ends) with a header line naming\n"
     "its columns; NULL is an empty field, an empty text is \"\".\n"},
    {"import", dbtool::commandImport,
     "usage: dbtool import FILE TABLE IN.csv\n"
     "Adds the rows of a CSV file (RFC 4180) whose header line names columns of\n"
     "TABLE; types are converted as the engine converts text, an empty unquoted\n"
     "field is NULL. A bad line is reported with its line number and nothing of\n"
     "the file is imported.\n"},
    {"backup", dbtool::commandBackup,
     "usage: dbtool backup FILE OUT\n"
     "Copies FILE to OUT while other programs use it: the copy is taken under a\n"
     "read hold, so no commit can land in the middle of it, and OUT holds the\n"
     "last committed state.\n"},
    {"recover", dbtool::commandRecover,
     "usage: dbtool recover DAMAGED OUT\n"
     "Reads every row it can still find in DAMAGED, walking the table pages of\n"
     "the file directly where a tree is broken, and writes them into the new file\n"
     "OUT. Reports per table the rows recovered and the pages given up.\n"},
    {"copy", dbtool::commandCopy,
     "usage: dbtool copy FILE --to sqlite:OUT.sqlite\n"
     "       dbtool copy FILE --to \"odbc:CONNECTION STRING\"\n"
     "Creates the tables with mapped types and keys in a new SQLite database, or\n"
     "through ODBC on a server (e.g. \"odbc:DRIVER={PostgreSQL ANSI};Server=HOST;\n"
     "Port=5432;Database=DB;Uid=USER;Pwd=PASSWORD\" or \"odbc:DSN=NAME\"), copies the\n"
     "rows in batches inside transactions and checks the row counts. A table that\n"
     "already exists on the target stops the copy before anything is written.\n"
     "Errors name the driver's SQLSTATE and message; exit code 1.\n"},
};

// Writes only the command names; each command's details come from its own --help.
void usage(FILE* out) {
    std::fputs("usage: dbtool COMMAND ARGUMENTS   (dbtool COMMAND --help for each)\ncommands:", out);
    for (const auto& c : kCommands) std::fprintf(out, " %s", c.name);
    std::fputs("\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    // Bytes go through as they are: long texts may hold CR LF of their own.
    _setmode(_fileno(stdout), _O_BINARY);
    // Standard input is binary too, so SQL text and CSV read by load, import and the shell keep
    // their CR bytes; the shell strips a trailing CR itself.
    _setmode(_fileno(stdin), _O_BINARY);
    // With no command, usage goes to stderr and the exit code is 2. An explicit help request goes
    // to stdout with 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? dbtool::kExitUsage : dbtool::kExitOk;
    }
    for (const auto& c : kCommands) {
        // Names match exactly and case-sensitively.
        if (std::strcmp(argv[1], c.name)) continue;
        dbtool::Args args(argv + 2, argv + argc);
        // A help flag wins over everything else, so the command never runs and its argument checks
        // are skipped.
        if (dbtool::takeFlag(args, "--help") || dbtool::takeFlag(args, "-h")) {
            std::fputs(c.help, stdout);
            return dbtool::kExitOk;
        }
        // Commands only need to return `kExitUsage` on a bad argument list; the help text is added
        // here.
        int code = c.run(args);
        if (code == dbtool::kExitUsage) std::fputs(c.help, stderr);
        // Flushed before returning so that buffered output of the command is written out.
        std::fflush(stdout);
        return code;
    }
    // An unknown command gives the same exit code as a usage mistake.
    std::fprintf(stderr, "dbtool: unknown command '%s'\n", argv[1]);
    usage(stderr);
    return dbtool::kExitUsage;
}
