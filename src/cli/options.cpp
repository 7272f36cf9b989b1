/*
 * Turns the command line into an Options value and produces the help text. parseOptions fills in
 * defaults, reads the command from the first argument, walks the rest, and checks combinations of
 * options only after the walk, so their order does not matter there. Bad input leaves as a
 * UsageError, thrown by parseOptions or by the small value parsers it calls. The kinds accepted,
 * suggested in errors and listed in the help come from the same formats table.
 */
#include "cli/options.hpp"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "cli/naming.hpp"
#include "os/io.hpp"

namespace cli {
namespace {

// Kept in step with parseOptions by hand. The blank line at the end separates the list of kinds
// that helpText appends.
constexpr std::string_view kHelp =
    "Usage: glintharbor list [OPTIONS] [PATH...]\n"
    "       glintharbor rip  [OPTIONS] [PATH...]\n"
    "       glintharbor --help | --version\n"
    "Finds tracker modules inside files. 'list' shows what would be saved, one line\n"
    "per module; 'rip' saves each one at its exact length. Directories are walked\n"
    "(symbolic links inside them are not followed). With '-', or with no PATH when\n"
    "standard input is not a terminal, paths are read from standard input,\n"
    "separated by NUL bytes or newlines.\n"
    "Without any argument, glintharbor starts its full-screen program.\n"
    "\n"
    "  -o, --output DIR     where 'rip' saves modules (made if missing; default .);\n"
    "                       with 'list', the names 'rip' would write are shown\n"
    "  -n, --dry-run        'rip' saves nothing: the same as 'list -o DIR'\n"
    "      --name TEMPLATE  output names; default {input}_{offset}.{ext}; fields:\n"
    "                       {input} {dir} {offset} {kind} {ext} {title} {index}\n"
    "      --kinds LIST     kinds to look for, e.g. mod,s3m,xm (default: all)\n"
    "      --all            also list or save hits whose header makes no sense\n"
    "      --min-size SIZE  leave out modules smaller than SIZE (K, M, G suffixes)\n"
    "      --max-size SIZE  leave out modules larger than SIZE\n"
    "      --json           one JSON object per module per line on standard output\n"
    "      --probe          load each module with libopenmpt: whether it plays, its\n"
    "                       duration, channels, patterns, samples, tracker\n"
    "      --playable       keep only modules that libopenmpt loads (implies --probe)\n"
    "  -j, --jobs N         files scanned at once (default: number of cores)\n"
    "  -f, --force          replace existing output files (never an input file)\n"
    "  -v, --verbose        also tell every hit not kept, and why; with --probe,\n"
    "                       where libopenmpt and the length check disagree\n"
    "  -q, --quiet          only errors on standard error (no summary, no progress)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when every input was read and every module saved, 1 when any\n"
    "input could not be read or any output not written, 2 for a usage error, 130\n"
    "when interrupted (Ctrl+C, SIGTERM, SIGHUP).\n"
    "\n";

// Folds ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return out;
}

// The word that selects a kind in --kinds and names it in the help: its extension, or its name
// where an earlier kind has the same extension (ASYLUM shares "amf" with DSMI's AMF).
std::string selector(const formats::Format& format) {
    for (const auto& f : formats::allFormats()) {
        // Compares addresses, so the argument must be an element of allFormats() itself. A copy
        // would not stop the search and would find its own extension as an earlier one.
        if (&f == &format) break;
        if (f.ext == format.ext) return lower(format.name);
    }
    return lower(format.ext);
}

// Matches extensions and names without regard to case, skips empty items, and keeps each kind
// once: "mod,,MOD" gives a single kind.
std::vector<formats::Kind> parseKinds(std::string_view list) {
    std::vector<formats::Kind> kinds;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string name = lower(list.substr(0, comma));
        if (!name.empty()) {
            const auto formats = formats::allFormats();
            // The first match in table order wins, so a shared extension selects the earlier
            // format; the later one is reached by its name.
            const auto it = std::find_if(formats.begin(), formats.end(), [&](const auto& f) {
                return lower(f.ext) == name || lower(f.name) == name;
            });
            if (it == formats.end()) {
                std::string message = "unknown kind '" + name + "' (kinds:";
                for (const auto& f : formats) {
                    message += ' ';
                    message += selector(f);
                }
                message += ')';
                throw UsageError(message);
            }
            if (std::find(kinds.begin(), kinds.end(), it->kind) == kinds.end())
                kinds.push_back(it->kind);
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // Reached with an empty list for "" or ",", which would otherwise mean a search for nothing.
    if (kinds.empty()) throw UsageError("--kinds names no kind");
    return kinds;
}

unsigned parseJobs(std::string_view text) {
    unsigned n = 0;
    // from_chars accepts no leading space or sign and reports overflow. The test of end refuses
    // trailing text such as "4x".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 1024)
        throw UsageError("--jobs wants a number from 1 to 1024, not '" + std::string(text) + "'");
    return n;
}

std::uint64_t parseSizeOption(std::string_view option, std::string_view text) {
    const auto size = parseByteSize(text);
    if (!size)
        throw UsageError(std::string(option) + " wants a size such as 4096, 64K or 2M, not '" +
                         std::string(text) + "'");
    return *size;
}

}  // namespace

// Reads digits, then an optional suffix in either case: "64K" gives 64 with shift 10, which is
// 65536. "1.5M" stops at the dot and fails because ".5M" is no suffix.
std::optional<std::uint64_t> parseByteSize(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    std::string_view suffix(end, static_cast<std::size_t>(text.data() + text.size() - end));
    unsigned shift = 0;
    if (!suffix.empty()) {
        const std::string s = lower(suffix);
        if (s == "k" || s == "kib")
            shift = 10;
        else if (s == "m" || s == "mib")
            shift = 20;
        else if (s == "g" || s == "gib")
            shift = 30;
        else
            return std::nullopt;
    }
    // Tested before shifting, since bits shifted out would be lost silently. The largest size in G
    // is 17179869183.
    if (shift > 0 && value > (std::numeric_limits<std::uint64_t>::max() >> shift))
        return std::nullopt;
    return value << shift;
}

Options parseOptions(std::span<const std::string> args, StandardInput input) {
    Options o;
    // Defaults that depend on the machine or the formats table are set here; the others are in the
    // declaration of Options.
    o.jobs = os::usableCores();
    for (const auto& f : formats::allFormats()) o.kinds.push_back(f.kind);
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    // As the first argument, help and version return at once, and whatever follows is not looked
    // at.
    if (command == "-h" || command == "--help") {
        o.command = Command::Help;
        return o;
    }
    if (command == "--version") {
        o.command = Command::Version;
        return o;
    }
    if (command == "list")
        o.command = Command::List;
    else if (command == "rip")
        o.command = Command::Rip;
    else
        throw UsageError("unknown command '" + command + "' (use list or rip)");

    bool optionsEnded = false;
    bool dryRun = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The test for an empty argument must come before arg[0]. A lone "-" is a path, and after
        // "--" even "--json" is one.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            o.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The option's name and, for those that take one, its value: "--name=V", "--name V",
        // "-oV" or "-o V".
        std::string name = arg;
        // An optional, so that "--name=" (an empty value) differs from "--name" (no value yet).
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first '=', so a value may hold more of them: "--name=a=b" has the
            // value "a=b".
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            // "-j8" becomes "-j" with "8". Short flags cannot be bundled: "-vf" reads as "-v" with
            // the value "f", which noValue refuses.
            name = arg.substr(0, 2);
            inlineValue = arg.substr(2);
        }
        // Consumes the next argument by advancing the loop's own i, so a branch must call it just
        // once. That argument is taken even when it starts with '-': "-o --json" names a directory
        // "--json".
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(name + " wants a value");
            return args[++i];
        };
        // Flags call this first, so "--json=1" is an error instead of being taken as "--json".
        auto noValue = [&] {
            if (inlineValue) throw UsageError(name + " takes no value");
        };
        if (name == "-o" || name == "--output") {
            o.outputDir = value();
            o.outputGiven = true;
            if (o.outputDir.empty()) throw UsageError("--output wants a directory");
        } else if (name == "--name") {
            o.nameTemplate = value();
            // Checked here because expandName depends on a template that passed.
            if (const auto problem = templateProblem(o.nameTemplate))
                throw UsageError("--name: " + *problem);
        } else if (name == "--kinds") {
            // Replaces the whole list, so the last --kinds on the line wins.
            o.kinds = parseKinds(value());
        } else if (name == "--min-size") {
            o.minSize = parseSizeOption(name, value());
        } else if (name == "--max-size") {
            o.maxSize = parseSizeOption(name, value());
        } else if (name == "-j" || name == "--jobs") {
            o.jobs = parseJobs(value());
        } else if (name == "--all") {
            noValue();
            o.all = true;
        } else if (name == "--json") {
            noValue();
            o.json = true;
        } else if (name == "-f" || name == "--force") {
            noValue();
            o.force = true;
        } else if (name == "-v" || name == "--verbose") {
            noValue();
            o.verbose = true;
        } else if (name == "-q" || name == "--quiet") {
            noValue();
            o.quiet = true;
        } else if (name == "--probe") {
            noValue();
            o.probe = true;
        } else if (name == "--playable") {
            noValue();
            o.playable = true;
            // Set here as well, so code that tests probe need not also test playable.
            o.probe = true;
        } else if (name == "-n" || name == "--dry-run") {
            noValue();
            if (o.command != Command::Rip) throw UsageError("--dry-run is an option of 'rip'");
            // Only remembered for now: changing the command here would make a second "-n" fail the
            // test above.
            dryRun = true;
        } else if (name == "-h" || name == "--help") {
            noValue();
            // Returns without the checks after the loop, but a mistake earlier on the line has
            // already thrown.
            o.command = Command::Help;
            return o;
        } else {
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    // Equal limits pass and select one exact size.
    if (o.minSize > o.maxSize) throw UsageError("--min-size is larger than --max-size");
    if (o.verbose && o.quiet) throw UsageError("--verbose and --quiet exclude each other");
    // An implausible hit is never loaded, so it could not be kept as playable.
    if (o.all && o.playable) throw UsageError("--all and --playable exclude each other");
    // Done after the loop, so "rip -n" runs as a list with names shown, using the default
    // directory when -o is absent.
    if (dryRun) {
        o.command = Command::List;
        o.outputGiven = true;
    }
    if (o.paths.empty()) {
        // Waiting for paths typed at the terminal would look like a hang.
        if (input == StandardInput::Terminal)
            throw UsageError(
                "no PATH given: name files or directories, or pipe a list of "
                "paths in (find DIR | glintharbor " +
                command + " -)");
        // The same entry as an explicit "-", so both ways of reading a path list look alike to the
        // code that uses the paths.
        o.paths.emplace_back("-");
    }
    return o;
}

std::string helpText() {
    std::string text(kHelp);
    // The kinds come from the formats library, wrapped within 80 columns.
    std::string line = "Kinds:";
    for (const auto& f : formats::allFormats()) {
        const std::string word = selector(f);
        // The 1 counts the space before the word. A full line holds at most 79 characters plus its
        // newline.
        if (line.size() + 1 + word.size() > 79) {
            text += line + '\n';
            // As wide as "Kinds:", so words on further lines align with those on the first.
            line = "      ";
        }
        line += ' ' + word;
    }
    // The last line is still pending here, since the loop writes a line out only when the next
    // word does not fit.
    return text + line + '\n';
}

}  // namespace cli
