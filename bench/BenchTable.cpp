// Turns the benchmark's JSON output into the table of ratios: each figure of
// the library divided by its anchor from the same run, so that the load of a
// shared machine cancels out; then the rows measured back to back at every
// size. With --plot DIR it also writes, per family and side of the plot, a
// data file of n against time in milliseconds.
//
//   qz_bench_table results.json... [--plot DIR]
//   qz_bench_table results.json... --before OLD.json...   (the paired rows of both)

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Figures of one benchmark after repetitions are folded together, keyed by name in the maps built
// by ReadRuns. A counter the benchmark did not report is simply absent from the map, and Counter
// then answers -1 for it.
struct Run {
    double realNs = 0;  // median when repeated, else the single run
    std::map<std::string, double> counters;
};

// Brings a reported time to nanoseconds, so that runs registered with different units can be
// divided by one another. For example, 2.5 with unit "ms" becomes 2,500,000. Any other unit text
// leaves the number as it is, which is right for "ns".
double ToNs(double t, const std::string& unit) {
    if (unit == "ms") return t * 1e6;
    if (unit == "us") return t * 1e3;
    if (unit == "s") return t * 1e9;
    return t;
}

// Reduces the benchmark array to one Run per name. Single repetitions and aggregates share a run
// name, so the median replaces the singles read before it, and singles read after it are passed
// over. Without a median the last single run stands.
std::map<std::string, Run> ReadRuns(const Json::Value& root) {
    std::map<std::string, Run> runs;
    std::map<std::string, bool> fromMedian;
    // Members that the benchmark library writes for each entry itself. User counters sit beside
    // them in the same JSON object, so whatever is numeric and not named here is taken for a
    // counter.
    static const char* const kNotCounters[] = {
        "name", "family_index", "per_family_instance_index", "run_name", "run_type",
        "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time",
        "time_unit", "aggregate_name", "aggregate_unit", "bytes_per_second", "label",
        "error_occurred", "error_message", "items_per_second"};
    for (const Json::Value& b : root["benchmarks"]) {
        // The run name is the same for every repetition and aggregate, while the plain name of an
        // aggregate carries an ending such as "_median". The plain name serves only entries that
        // have no run name.
        std::string name = b.get("run_name", b["name"]).asString();
        // A benchmark with a fixed iteration count carries it in its name.
        for (const char* suffix : {"/iterations:", "/real_time"}) {
            // Cuts from the suffix to the end, so "Pair_Load/base/1000/iterations:3" becomes
            // "Pair_Load/base/1000". The tables look runs up by this short form, and PairSizes
            // needs the size to be the last part.
            const size_t at = name.find(suffix);
            if (at != std::string::npos) name.erase(at);
        }
        const bool aggregate = b["run_type"].asString() == "aggregate";
        // Mean, standard deviation and the other aggregates would overwrite the median, because
        // they have the same run name.
        if (aggregate && b["aggregate_name"].asString() != "median") continue;
        // The lookup adds a false entry for a name not yet seen, which does no harm because only
        // true blocks a single run.
        if (!aggregate && fromMedian[name]) continue;
        // A failed entry is left out altogether, so a benchmark with no other entry shows up as
        // "not run" instead of with a meaningless time.
        if (b.isMember("error_occurred") && b["error_occurred"].asBool()) continue;
        Run r;
        r.realNs = ToNs(b["real_time"].asDouble(), b["time_unit"].asString());
        for (const std::string& key : b.getMemberNames()) {
            bool skip = false;
            for (const char* k : kNotCounters) skip = skip || key == k;
            if (!skip && b[key].isNumeric()) r.counters[key] = b[key].asDouble();
        }
        runs[name] = r;
        if (aggregate) fromMedian[name] = true;
    }
    return runs;
}

// Picks the largest unit that the time reaches, so 2,340,000 ns prints as "2.3 ms" and 850 ns as
// "850 ns". Callers holding milliseconds multiply by 1e6 first.
std::string Time(double ns) {
    char buf[32];
    if (ns >= 1e9) std::snprintf(buf, sizeof buf, "%.2f s", ns / 1e9);
    else if (ns >= 1e6) std::snprintf(buf, sizeof buf, "%.1f ms", ns / 1e6);
    else if (ns >= 1e3) std::snprintf(buf, sizeof buf, "%.1f us", ns / 1e3);
    else std::snprintf(buf, sizeof buf, "%.0f ns", ns);
    return buf;
}

// One row: the library's run over the anchor's, or a counter of one run.
struct Row {
    const char* what;
    // The run and anchor names must match the keys of ReadRuns exactly, arguments included and
    // suffixes cut off. A name that matches nothing gives a "not run" cell, not an error.
    const char* run;
    const char* anchor;   // null: `counter` of `run` is the figure
    const char* counter;  // with an anchor, null: the times are divided
    double target;        // 0: no target
    const char* note;
};

// The rows of the main table, in the order they are printed. Each row has either an anchor, for a
// ratio of times, or a counter with a null anchor. Main tests the anchor first and reads the
// counter only when there is none.
const Row kRows[] = {
    {"1 load 1,000 songs", "Load_Library/1000", "Load_BarePugixml/1000", nullptr, 1.5, "RealLoadSongInfo / parse + read attributes"},
    {"1 load 10,000 songs", "Load_Library/10000", "Load_BarePugixml/10000", nullptr, 1.5, ""},
    {"1 load 100,000 songs", "Load_Library/100000", "Load_BarePugixml/100000", nullptr, 1.5, ""},
    {"1 load play-kind songs 10,000", "Load_PlayKind/10000", "Load_PlayAsBase/10000", nullptr, 1.1, "the same file read as base songs"},
    {"1 load play-kind songs 100,000", "Load_PlayKind/100000", "Load_PlayAsBase/100000", nullptr, 1.1, ""},
    {"2 save 1,000 songs", "Save_Library/1000", "Save_BarePugixml/1000", nullptr, 1.5, "SaveToFile / build + save + parse + fsync"},
    {"2 save 10,000 songs", "Save_Library/10000", "Save_BarePugixml/10000", nullptr, 1.5, ""},
    {"2 save 100,000 songs", "Save_Library/100000", "Save_BarePugixml/100000", nullptr, 1.5, ""},
    {"3 tree on demand", "Tree_OnDemand", "Tree_BarePugixml", nullptr, 0, "200 lists; total / bare parse of the 200 files"},
    {"3 tree method 1", "Tree_Method1", "Tree_BarePugixml", nullptr, 0, ""},
    {"3 tree method 2", "Tree_Method2", "Tree_BarePugixml", nullptr, 0, ""},
    {"3 tree method 1, UI share", "Tree_Method1", nullptr, "ui_share", 0.05, "UI-side time / total"},
    {"3 tree method 2, UI share", "Tree_Method2", nullptr, "ui_share", 0.05, ""},
    {"4 sort by name", "Sort_Library/0", "Sort_BareKeys/0", nullptr, 1.5, "100,000 songs / std::sort of the keys"},
    {"4 sort by artist", "Sort_Library/1", "Sort_BareKeys/1", nullptr, 1.5, ""},
    {"4 sort by add time", "Sort_Library/4", "Sort_BareKeys/4", nullptr, 1.5, ""},
    {"4 sort by bit rate", "Sort_Library/14", "Sort_BareKeys/14", nullptr, 1.5, ""},
    {"5 search, plain text", "Search_Library/0", "Search_BareScan/0", nullptr, 3, "SelectBySearch / strstr over 3 fields"},
    {"5 search, pinyin", "Search_Library/1", "Search_BareScan/0", nullptr, 3, "the same anchor"},
    {"5 first search after a load, plain text", "Search_First/0", "Search_BareScan/0", nullptr, 0, "makes what the list keeps"},
    {"5 first search after a load, pinyin", "Search_First/1", "Search_BareScan/0", nullptr, 0, ""},
    {"6 DeleteRepeat", "DeleteRepeat_Library", "DeleteRepeat_BareSet", nullptr, 0, "100,000 songs / unordered_set pass"},
    {"6 HitTest, index", "HitTest_Index", "HitTest_BareSet", nullptr, 0, "16 probes"},
    {"6 HitTest, no index", "HitTest_NoIndex", "HitTest_BareSet", nullptr, 0, "16 probes"},
    {"7 append one at a time 1,000", "Append_OneByOne/1000", "Append_BareVector/1000", nullptr, 0, "AddSongInfo(list, song, -1) / push_back"},
    {"7 append one at a time 10,000", "Append_OneByOne/10000", "Append_BareVector/10000", nullptr, 0, ""},
    {"7 append one at a time 100,000", "Append_OneByOne/100000", "Append_BareVector/100000", nullptr, 0, "target: well under 1 s"},
    {"7 block insert 100,000", "Append_Block/100000", "Append_BareVector/100000", nullptr, 0, "AddSongInfo(list, songs, -1)"},
    {"8 bytes per song after load", "Memory_Load/100000", nullptr, "bytes_per_song", 0, "heap held / songs"},
    {"8 held after load / file size", "Memory_Load/100000", nullptr, "held_x_file", 0, ""},
    {"8 peak RSS during load / file size", "Memory_Load/100000", nullptr, "peak_x_file", 3, ""},
    {"8 bare pugixml peak / file size", "Memory_BarePugixml/100000", nullptr, "peak_x_file", 0, "the anchor"},
    {"9 qzlist songs L", "Tool_Songs", "Tool_SongsBarePugixml", nullptr, 1.5, "400,000 songs, L of 50,000; the run / parse of the main file and L's file"},
    {"9 qzlist tree", "Tool_Tree", "Tool_TreeBarePugixml", nullptr, 1.5, "the run / parse of every file"},
};

// The rows measured back to back at every size (bench_pairs.cpp): each
// figure is the median over the repetitions of the ratio in one repetition.
struct PairRow {
    const char* what;
    // FindPair completes this name: a Pair_ family gets the kind and the size, a Memory_ family
    // only the size.
    const char* family;  // Pair_<family>/<kind>/<n>, or a Memory_ run's name
    const char* counter;  // the figure: "ratio" for the paired rows
    double target;
};

// Shared by PrintPairTable and PrintCompare, so a row added here appears in both. WritePlotData
// keeps a family list of its own, which has to be extended separately.
const PairRow kPairRows[] = {
    {"load (on demand) / parse + copy every field", "Pair_Load", "ratio", 0.7},
    {"save / save a ready document + re-parse + fsync", "Pair_Save", "ratio", 1.2},
    {"sort by name / std::sort of the keys", "Pair_SortName", "ratio", 1.2},
    {"sort by artist / std::sort of the keys", "Pair_SortArtist", "ratio", 1.2},
    {"sort by add time / std::sort of the keys", "Pair_SortAddTime", "ratio", 1.2},
    {"pinyin search / strstr over lowered, initials, pinyin", "Pair_SearchPinyin", "ratio", 1.2},
    {"plain search / strstr over the three fields", "Pair_SearchPlain", "ratio", 1.5},
    {"peak memory while loading / file size", "Memory_Load", "peak_x_file", 2.5},
    {"load play-kind songs / the same file as base songs", "Pair_PlayVsBase", "ratio", 1.1},
};

// The sizes of the paired rows present in `runs`, ascending.
std::vector<long> PairSizes(const std::map<std::string, Run>& runs) {
    // Only Pair_ names contribute sizes. The Memory_ rows are then looked up at these same sizes,
    // and a result file without paired runs yields an empty list.
    std::vector<long> sizes;
    for (const auto& r : runs) {
        if (r.first.compare(0, 5, "Pair_") != 0) continue;
        // Reads the number after the last slash, so "Pair_Save/play/5000" gives 5000.
        const long n = std::atol(r.first.c_str() + r.first.rfind('/') + 1);
        // Each size occurs once per family and kind, so repeats are dropped here.
        if (std::find(sizes.begin(), sizes.end(), n) == sizes.end()) sizes.push_back(n);
    }
    // The map is ordered by name as text, where "100000" comes before "2000", so the sizes need a
    // numeric sort.
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// The run of `family` for `kind` ("base" or "play") and n songs.
const Run* FindPair(const std::map<std::string, Run>& runs, const std::string& family,
                    const std::string& kind, long n) {
    // Three name forms are in use. For n = 1000, Pair_Load with kind "play" gives
    // "Pair_Load/play/1000", Memory_Load with "base" gives "Memory_Load/1000", and Memory_Load
    // with "play" gives "Memory_LoadPlay/1000", where the kind is part of the family name.
    std::string name = family + "/" + std::to_string(n);
    if (family == "Memory_Load" && kind == "play") name = "Memory_LoadPlay/" + std::to_string(n);
    else if (family.compare(0, 5, "Pair_") == 0) name = family + "/" + kind + "/" + std::to_string(n);
    auto it = runs.find(name);
    // The pointer leads into the caller's map and holds only as long as that entry stays there.
    // Null means that the benchmark was not run at this size.
    return it == runs.end() ? nullptr : &it->second;
}

// Answers -1 for a counter the run does not have. Times and ratios are not negative, so callers
// can test for >= 0 to tell a missing value from a measured zero.
double Counter(const Run& r, const char* name) {
    auto it = r.counters.find(name);
    return it == r.counters.end() ? -1 : it->second;
}

void PrintPairTable(const std::map<std::string, Run>& runs) {
    const std::vector<long> sizes = PairSizes(runs);
    // Without paired runs there is no size to print at, so the heading is left out as well.
    if (sizes.empty()) return;
    std::printf("\nMeasured back to back (median of the repetitions' ratios):\n\n");
    std::printf("| figure | songs | songs' kind | library | anchor | ratio | target | met |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const PairRow& row : kPairRows)
        for (const long n : sizes)
            for (const char* kind : {"base", "play"}) {
                // This family already compares play songs with base songs inside one run, so it
                // has no separate line for the base kind.
                if (std::string(row.family) == "Pair_PlayVsBase" && std::string(kind) == "base")
                    continue;
                const Run* r = FindPair(runs, row.family, kind, n);
                // A missing run still gets its line, so that a gap in the measurements is visible
                // in the table.
                if (!r) {
                    std::printf("| %s | %ld | %s | not run | | | | |\n", row.what, n, kind);
                    continue;
                }
                const double figure = Counter(*r, row.counter);
                // Both stay empty when the run has no lib_ms or anchor_ms counter, which leaves
                // blank cells beside the figure.
                std::string lib, anchor;
                const double libMs = Counter(*r, "lib_ms"), anchorMs = Counter(*r, "anchor_ms");
                if (libMs >= 0) lib = Time(libMs * 1e6);
                if (anchorMs >= 0) anchor = Time(anchorMs * 1e6);
                // A missing figure is -1 and would pass any "<= target" test, so "yes" also
                // requires the figure to be at least 0.
                std::printf("| %s | %ld | %s | %s | %s | %.3f | <= %g | %s |\n", row.what, n, kind,
                            lib.c_str(), anchor.c_str(), figure, row.target,
                            figure >= 0 && figure <= row.target ? "yes" : "no");
            }
}

// One data file per plotted family and side: n against the median time of a
// run in milliseconds.
void WritePlotData(const std::map<std::string, Run>& runs, const std::string& dir) {
    static const char* const kFamilies[] = {"Pair_Load",         "Pair_Save",
                                            "Pair_SortName",     "Pair_SortArtist",
                                            "Pair_SortAddTime",  "Pair_SearchPinyin",
                                            "Pair_SearchPlain"};
    const std::vector<long> sizes = PairSizes(runs);
    for (const char* family : kFamilies)
        for (const char* kind : {"base", "play"})
            for (const char* side : {"lib", "anchor"}) {
                // The file is opened before any run is looked up, so a family that was not
                // measured leaves an empty file.
                std::ofstream out(dir + "/" + family + "-" + kind + "-" + side + ".dat");
                for (const long n : sizes)
                    if (const Run* r = FindPair(runs, family, kind, n)) {
                        const double ms = Counter(*r, side == std::string("lib") ? "lib_ms" : "anchor_ms");
                        // Drops a missing counter, which reads as -1, together with a time of
                        // zero.
                        if (ms > 0) out << n << ' ' << ms << '\n';
                    }
            }
    // These runs have no library and anchor side within one run, so their points come from the
    // run's own time, converted from nanoseconds to milliseconds.
    static const char* const kAppend[] = {"Append_OneByOne", "Append_Block", "Append_BareVector"};
    for (const char* family : kAppend) {
        std::ofstream out(dir + "/" + family + ".dat");
        for (const char* n : {"1000", "10000", "100000"}) {
            auto it = runs.find(std::string(family) + "/" + n);
            if (it != runs.end()) out << n << ' ' << it->second.realNs / 1e6 << '\n';
        }
    }
}

}  // namespace

// The runs of a benchmark JSON output; false when it cannot be read.
bool ReadFile(const char* path, std::map<std::string, Run>& runs) {
    // Leaves `runs` untouched on failure and replaces its whole content on success. Merging
    // several files is up to the caller.
    std::ifstream in(path);
    std::stringstream raw;
    raw << in.rdbuf();
    // A counter's coefficient of variation over repetitions is NaN when the
    // counter is 0 in every one; the writer puts that out as a bare word.
    const std::string text =
        std::regex_replace(raw.str(), std::regex(": (-?nan|NaN|-?inf|-?Infinity)\\b"), ": null");
    std::istringstream json(text);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    // Copying through rdbuf() does not change the state of `in`, so !in reports here that the file
    // could not be opened. In that case the parser is not called and the error text stays empty.
    if (!in || !Json::parseFromStream(builder, json, &root, &errors)) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, errors.c_str());
        return false;
    }
    runs = ReadRuns(root);
    return true;
}

// One cell of the comparison: the ratio, both times, and whether the target
// is met.
std::string Cell(const Run* r, const PairRow& row) {
    // Formats a figure with its two times, for example "0.650 (13.0 ms / 20.0 ms) yes". The figure
    // is the run's own counter and not the quotient of the times shown, so the two can differ
    // slightly.
    if (!r) return "not run";
    const double figure = Counter(*r, row.counter);
    char buf[96];
    const double libMs = Counter(*r, "lib_ms"), anchorMs = Counter(*r, "anchor_ms");
    // Both times are needed for the bracket. A run that lacks either, as a memory figure may,
    // shows its figure alone.
    if (libMs >= 0 && anchorMs >= 0)
        std::snprintf(buf, sizeof buf, "%.3f (%s / %s) %s", figure, Time(libMs * 1e6).c_str(),
                      Time(anchorMs * 1e6).c_str(), figure <= row.target ? "yes" : "**no**");
    else
        std::snprintf(buf, sizeof buf, "%.3f %s", figure, figure <= row.target ? "yes" : "**no**");
    return buf;
}

// The paired rows of two runs side by side, at every size of the later one.
void PrintCompare(const std::map<std::string, Run>& before, const std::map<std::string, Run>& after) {
    // A size measured only in the earlier results gets no column, while one measured only in the
    // later results shows "not run" under "before".
    const std::vector<long> sizes = PairSizes(after);
    std::printf("| figure | songs' kind | target |");
    for (const long n : sizes) std::printf(" %ld before | %ld after |", n, n);
    std::printf("\n|---|---|---|");
    // Each size takes two columns, before and after, so it needs two separators to match the
    // heading.
    for (size_t i = 0; i < sizes.size(); ++i) std::printf("---|---|");
    std::printf("\n");
    for (const PairRow& row : kPairRows)
        for (const char* kind : {"base", "play"}) {
            if (std::string(row.family) == "Pair_PlayVsBase" && std::string(kind) == "base")
                continue;
            std::printf("| %s | %s | <= %g |", row.what, kind, row.target);
            for (const long n : sizes)
                std::printf(" %s | %s |", Cell(FindPair(before, row.family, kind, n), row).c_str(),
                            Cell(FindPair(after, row.family, kind, n), row).c_str());
            std::printf("\n");
        }
}

// Reads all the result files first and prints afterwards. The exit code is 1 when a file cannot be
// read and 2 when no results were given.
int main(int argc, char** argv) {
    // Several outputs (say, one process per size) are read as one: a run named
    // in a later file replaces the earlier one.
    std::map<std::string, Run> runs, before;
    std::string plotDir;
    bool compare = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Where the next file's runs go: the current results, unless --before comes directly in
        // front of the file.
        std::map<std::string, Run>* into = &runs;
        // An option counts only when an argument follows it. As the last argument it is taken for
        // a file name instead.
        if ((arg == "--plot" || arg == "--before") && i + 1 < argc) {
            if (arg == "--plot") {
                plotDir = argv[++i];
                continue;
            }
            // The flag covers just the one file after it, so several old files each need their own
            // --before. After ++i the shared code below reads that file.
            compare = true;
            into = &before;
            ++i;
        }
        std::map<std::string, Run> more;
        if (!ReadFile(argv[i], more)) return 1;
        for (auto& r : more) (*into)[r.first] = r.second;
    }
    // Old results alone are not enough, because a comparison takes its sizes from the current
    // ones.
    if (runs.empty()) {
        std::fprintf(stderr,
                     "usage: %s results.json... [--plot DIR] [--before OLD.json]...\n", argv[0]);
        return 2;
    }
    // The comparison ends the program here, so the main table and the plot files belong to a run
    // without --before.
    if (compare) {
        // Only the paired rows, before and after.
        PrintCompare(before, runs);
        return 0;
    }

    std::printf("| # figure | library | anchor | ratio | target | met |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& row : kRows) {
        auto run = runs.find(row.run);
        if (run == runs.end()) {
            std::printf("| %s | not run | | | | |\n", row.what);
            continue;
        }
        double figure;
        std::string lib, anchor;
        if (row.anchor) {
            auto a = runs.find(row.anchor);
            // An anchor time of zero counts as not run, because the ratio below divides by it.
            if (a == runs.end() || a->second.realNs <= 0) {
                std::printf("| %s | %s | not run | | | |\n", row.what, Time(run->second.realNs).c_str());
                continue;
            }
            figure = run->second.realNs / a->second.realNs;
            lib = Time(run->second.realNs);
            anchor = Time(a->second.realNs);
        } else {
            // The figure is the counter itself, already a share or a ratio, so the library and
            // anchor cells stay blank.
            auto c = run->second.counters.find(row.counter);
            if (c == run->second.counters.end()) {
                std::printf("| %s | no %s | | | | |\n", row.what, row.counter);
                continue;
            }
            figure = c->second;
        }
        // The precision follows the size of the figure: 123.4 prints as "123", 1.234 as "1.23" and
        // 0.034 as "0.034". With two decimals, a share of 0.054 would look the same as its target
        // of 0.05.
        char ratio[32], target[32];
        // Figures under 0.1 (the UI shares) keep three decimals.
        std::snprintf(ratio, sizeof ratio, figure >= 100 ? "%.0f" : figure < 0.1 ? "%.3f" : "%.2f",
                      figure);
        // With no target the format is empty, the extra argument is ignored, and the cell stays
        // blank.
        std::snprintf(target, sizeof target, row.target > 0 ? "<= %g" : "", row.target);
        const char* met = row.target > 0 ? (figure <= row.target ? "yes" : "no") : "";
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.what, lib.c_str(), anchor.c_str(),
                    ratio, target, met);
    }
    // This target is an absolute time and not a ratio, so it cannot go into the target column and
    // gets a line of its own.
    auto append = runs.find("Append_OneByOne/100000");
    if (append != runs.end())
        std::printf("\nAppending 100,000 songs one at a time: %s (target: well under 1 s)\n",
                    Time(append->second.realNs).c_str());

    PrintPairTable(runs);

    if (!plotDir.empty()) WritePlotData(runs, plotDir);
    return 0;
}
