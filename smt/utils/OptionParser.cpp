// The option table: registration, checked setting by priority, command-line
// parsing in three syntaxes, and help output.
#include "smt/utils/OptionParser.h"

#include "smt/utils/Tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qsol {

namespace {

// Keeps a table from names to heap-allocated Option records, which the parser owns and deletes.
// Programmatic setting and command-line parsing both find a record by name and pass the text to
// set_value, which checks it against the option's kind before a priority rule decides whether it
// is stored. Unknown names and refused text are thrown as error. The value getters succeed only
// once something has been stored, and print_help can group options by the section that was current
// when each was registered.
std::string error_text(const std::string &msg, const std::string &option, const std::string &value,
                       const std::string &cmdline)
{
    std::string t = msg + ": " + option + ", value: " + value;
    if (!cmdline.empty()) {
        t += ", command-line: " + cmdline;
    }
    return t;
}

// The size test makes an empty tail fail instead of passing the loop vacuously: "" from 0 and "-"
// from 1 both give false.
bool all_digits(const std::string &s, std::size_t from)
{
    if (s.size() <= from) {
        return false;
    }
    for (std::size_t i = from; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            return false;
        }
    }
    return true;
}

bool valid_float(const std::string &s)
{
    if (s.empty()) {
        return false;
    }
    int dots = 0;
    for (char c : s) {
        if (c == '.') {
            ++dots;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return dots <= 1;
}

} // namespace

OptionParser::error::error(const std::string &msg, const std::string &opt, const std::string &val,
                           const std::string &cmd)
    : Exception(error_text(msg, opt, val, cmd)), option(opt), value(val), cmdline(cmd)
{
}

OptionParser::error::~error() = default;

OptionParser::OptionParser(int style) : style_(style) {}

OptionParser::~OptionParser()
{
    for (auto &n : options_) {
        delete n.second;
    }
}

// Sections are keyed by title: naming an earlier one makes it current again under its old number,
// so later options join that group. New titles get increasing numbers, which fix the order of
// groups in the help.
void OptionParser::begin_section(const std::string &title)
{
    auto it = section_names_.find(title);
    if (it != section_names_.end()) {
        current_section_ = it->second;
        return;
    }
    ++section_counter_;
    current_section_ = section_counter_;
    section_names_[title] = section_counter_;
    section_titles_[section_counter_] = title;
}

bool OptionParser::add_option(const std::string &name, int kind, const std::string &help)
{
    if (options_.contains(name)) {
        return false;
    }
    auto *o = new Option;
    o->name = name;
    o->kind = kind;
    o->help = help;
    o->section = current_section_;
    o->sequence = ++counter_;
    options_[name] = o;
    return true;
}

bool OptionParser::remove_option(const std::string &name)
{
    auto it = options_.find(name);
    if (it == options_.end()) {
        return false;
    }
    // The table holds raw pointers, so erasing the entry alone would leak the record. Pointers
    // obtained earlier from find_option or lookup dangle afterwards.
    delete it->second;
    options_.erase(it);
    return true;
}

bool OptionParser::set_help(const std::string &name, const std::string &help)
{
    Option *o = find_option(name);
    if (!o) {
        return false;
    }
    o->help = help;
    return true;
}

// Validation comes first, so malformed text fails even when its priority would have it ignored.
// True means the text was acceptable, not that it was stored.
bool OptionParser::set_value(Option &rec, const std::string &text, int priority)
{
    switch (rec.kind) {
    case BOOL:
        if (text != "true" && text != "false") {
            return false;
        }
        break;
    case UINT:
        if (!all_digits(text, 0)) {
            return false;
        }
        break;
    case INT:
        if (!(text == "-" || all_digits(text, 0) || (text.size() > 1 && text[0] == '-' && all_digits(text, 1)))) {
            return false;
        }
        break;
    case FLOAT:
        if (!valid_float(text)) {
            return false;
        }
        break;
    case STRING:
        break;
    case NOVALUE:
        if (!text.empty()) {
            return false;
        }
        break;
    default:
        break;
    }
    // A smaller number is the stronger priority: after a value set at 1, one at 2 is silently
    // dropped, while one at 1 or 0 replaces it.
    if (rec.is_set && rec.priority < priority) {
        return true;
    }
    switch (rec.kind) {
    case BOOL:
        rec.b = text == "true";
        break;
    case UINT:
    case INT:
        // strtol clamps to the limits of long, so an overlong digit string is stored as the
        // nearest limit.
        rec.i = std::strtol(text.c_str(), nullptr, 10);
        break;
    case FLOAT:
        rec.f = std::strtof(text.c_str(), nullptr);
        break;
    case STRING:
        rec.s = text;
        break;
    default:
        break;
    }
    if (rec.kind <= NOVALUE) {
        rec.is_set = true;
        rec.priority = priority;
    }
    return true;
}

void OptionParser::set_option(const std::string &name, const std::string &text, int priority)
{
    Option *o = find_option(name);
    if (!o) {
        throw error("unknown option", name, text, "");
    }
    if (!set_value(*o, text, priority)) {
        throw error("bad value for option", name, text, "");
    }
}

// Drops the leading sign character without looking at it. In style 0, "-no_color=x" gives prefix
// "no_", name "color" and value "x"; in other styles "no_" stays in the name. Only the first '='
// splits, so later ones remain in the value.
void OptionParser::split_argument(const std::string &arg, std::string &prefix, std::string &name,
                                  std::string &value) const
{
    std::size_t start = 1;
    prefix.clear();
    if (style_ == 0 && arg.size() >= 4 && arg.compare(1, 3, "no_") == 0) {
        prefix = "no_";
        start = 4;
    }
    std::string rest = arg.size() > start ? arg.substr(start) : std::string();
    std::size_t eq = rest.find('=');
    if (eq == std::string::npos) {
        name = rest;
        value.clear();
    } else {
        name = rest.substr(0, eq);
        value = rest.substr(eq + 1);
    }
}

// Arguments are applied from left to right after the program name, and the first bad one throws;
// options set before it keep their new values. Non-options are appended to rest, which is not
// cleared first.
void OptionParser::parse_command_line(int argc, const char *const *argv, std::vector<std::string> &rest,
                                      int priority)
{
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        bool is_opt = !arg.empty() && (arg[0] == '-' || (style_ == 1 && arg[0] == '+'));
        if (!is_opt) {
            rest.push_back(arg);
            continue;
        }
        std::string prefix, name, value;
        split_argument(arg, prefix, name, value);
        Option *o = find_option(name);
        if (!o) {
            throw error("unknown option", name, value, arg);
        }
        // In style 1 the sign carries the Boolean value: +x means true and -x false. Style 2 has
        // no negated form.
        bool negated = (style_ == 0 && prefix == "no_") || (style_ == 1 && arg[0] == '-');
        bool ok = true;
        if (o->kind == BOOL) {
            if (style_ == 2) {
                // Style 2 needs an explicit value and folds its case, so -x=TRUE reaches set_value
                // as "true".
                ok = !value.empty();
                std::transform(value.begin(), value.end(), value.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            } else {
                // Here the spelling alone decides the value, so text after '=' is refused. Because
                // value is overwritten before the throw, the error reports true or false, and the
                // user's text survives only in the argument.
                ok = value.empty();
                value = negated ? "false" : "true";
            }
        } else if (negated) {
            ok = false;
        }
        if (!ok || !set_value(*o, value, priority)) {
            throw error("bad option format", name, value, arg);
        }
    }
}

const OptionParser::Option *OptionParser::lookup(const std::string &name) const
{
    auto it = options_.find(name);
    return it == options_.end() ? nullptr : it->second;
}

OptionParser::Option *OptionParser::find_option(const std::string &name)
{
    auto it = options_.find(name);
    return it == options_.end() ? nullptr : it->second;
}

bool OptionParser::is_set(const std::string &name) const
{
    const Option *o = lookup(name);
    return o && o->is_set;
}

// Like the other value getters, writes out only on success, so a caller can preload a default. The
// kind is not tested; the caller must pick the getter that fits it.
bool OptionParser::get_bool(const std::string &name, bool &out) const
{
    const Option *o = lookup(name);
    if (!o || !o->is_set) {
        return false;
    }
    out = o->b;
    return true;
}

bool OptionParser::get_int(const std::string &name, long &out) const
{
    const Option *o = lookup(name);
    if (!o || !o->is_set) {
        return false;
    }
    out = o->i;
    return true;
}

bool OptionParser::get_float(const std::string &name, float &out) const
{
    const Option *o = lookup(name);
    if (!o || !o->is_set) {
        return false;
    }
    out = o->f;
    return true;
}

bool OptionParser::get_string(const std::string &name, std::string &out) const
{
    const Option *o = lookup(name);
    if (!o || !o->is_set) {
        return false;
    }
    out = o->s;
    return true;
}

// Succeeds for a registered option even if it was never set; out may be null when only existence
// matters.
bool OptionParser::get_kind(const std::string &name, int *out) const
{
    const Option *o = lookup(name);
    if (!o) {
        return false;
    }
    if (out) {
        *out = o->kind;
    }
    return true;
}

std::string OptionParser::get_help(const std::string &name) const
{
    const Option *o = lookup(name);
    return o ? o->help : std::string();
}

void OptionParser::get_set_options(std::set<std::string> &names) const
{
    for (auto &n : options_) {
        if (n.second->is_set) {
            names.insert(n.first);
        }
    }
}

// The trailing space is part of the head, so it counts in the column width that print_help
// measures.
std::string OptionParser::head_of(const Option &o) const
{
    std::string prefix = " -";
    std::string suffix;
    if (o.kind == BOOL) {
        if (style_ == 0) {
            prefix = " -[no_]";
        } else if (style_ == 1) {
            prefix = " (+|-)";
        } else {
            suffix = "=BOOL";
        }
    } else if (o.kind == UINT || o.kind == INT) {
        suffix = "=INT";
    } else if (o.kind == FLOAT) {
        suffix = "=FLOAT";
    } else if (o.kind == STRING) {
        suffix = "=STR";
    }
    return prefix + o.name + suffix + " ";
}

// Text that fits and has no newline is returned untouched; otherwise each newline-separated
// segment is wrapped on its own. Each word is stored with a following space, which the + 1 counts:
// at width 10, "alpha beta gamma" takes three lines, since 6 + 4 + 1 and 5 + 5 + 1 both exceed 10.
std::vector<std::string> wrap_text(const std::string &text, std::size_t width)
{
    std::vector<std::string> lines;
    if (text.size() <= width && text.find('\n') == std::string::npos) {
        lines.push_back(text);
        return lines;
    }
    str::Tokenizer segments(text, "\n");
    for (const std::string &segment : segments.tokens()) {
        if (segment.size() <= width) {
            lines.push_back(segment);
            continue;
        }
        str::Tokenizer words(segment);
        std::string line;
        for (const std::string &w : words.tokens()) {
            if (line.size() + w.size() + 1 > width) {
                lines.push_back(line);
                line.clear();
            }
            line += w;
            line += ' ';
        }
        lines.push_back(line);
    }
    return lines;
}

void OptionParser::print_help(std::ostream &os, const std::string &header, int order, int layout) const
{
    if (!header.empty()) {
        os << header << "\n";
    }
    std::vector<const Option *> all;
    for (auto &n : options_) {
        all.push_back(n.second);
    }
    // Names and sequence numbers are unique in the table, so each ordering ends in a deciding key
    // and the result is fixed although std::sort is not stable.
    std::sort(all.begin(), all.end(), [order](const Option *a, const Option *b) {
        switch (order) {
        case 1:
            return a->name < b->name;
        case 2:
            return a->kind != b->kind ? a->kind < b->kind : a->sequence < b->sequence;
        case 3:
            return a->kind != b->kind ? a->kind < b->kind : a->name < b->name;
        case 4:
            return a->section != b->section ? a->section < b->section : a->name < b->name;
        default:
            return a->sequence < b->sequence;
        }
    });
    std::size_t col = 0;
    for (const Option *o : all) {
        col = std::max(col, head_of(*o).size());
    }
    bool first = true;
    int prev_section = -1;
    for (const Option *o : all) {
        // A heading is printed whenever the section number changes, which relies on order 4 having
        // sorted by section. A section with no recorded title gets an empty heading line.
        if (order == 4 && o->section != prev_section) {
            if (!first) {
                os << "\n";
            }
            auto t = section_titles_.find(o->section);
            os << (t == section_titles_.end() ? std::string() : t->second) << "\n";
            prev_section = o->section;
        }
        first = false;
        std::string head = head_of(*o);
        os << head;
        if (layout == 1) {
            // With col 20 the help wraps at 60; a 12-character head is followed by 8 spaces and
            // continuation lines by 20, so the text lines up. From col 80 on, the width is 1,
            // since the unsigned subtraction would give 0 or wrap round.
            std::vector<std::string> lines = wrap_text(o->help, col < 80 ? 80 - col : 1);
            for (std::size_t k = 0; k < lines.size(); ++k) {
                os << std::string(k == 0 ? col - head.size() : col, ' ') << lines[k] << "\n";
            }
        } else if (layout == 2) {
            os << "\n";
            for (const std::string &l : wrap_text(o->help, 70)) {
                os << std::string(10, ' ') << l << "\n";
            }
        } else {
            os << "\t" << o->help << "\n";
        }
    }
    os.flush();
}

} // namespace qsol
