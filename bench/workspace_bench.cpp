// Lists a generated workspace of 10,000 thoughts (~4 KB each) and prints how long the listing
// takes next to a plain read of the same files, and how long the answer's JSON text takes. Then
// the costs of hostile input: the duplicate check of a huge batch at two sizes (linear work grows
// tenfold with ten times the entries) and `invoke` reading large arguments beside `cat`.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bridge.h"
#include "commands.h"
#include "workspace_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The index is added to a twelve-digit base so the id's last group keeps its width: index 7 gives
// 100000000007. The text stops growing once it reaches 4,096 bytes, so it ends a little past that.
std::string thoughtText(int index, std::mt19937& random) {
    static const char* kWords[] = {"idea",   "мысль", "graph",         "link", "note",
                                   "garden", "day",   "[[Thought 7]]", "#tag"};
    std::ostringstream out;
    out << "---\nid: 00000000-0000-4000-8000-" << 100000000000 + index << "\ntitle: Thought " << index
        << "\ntags: []\n---\n";
    // Both ends of the range are included, hence the minus one. The same distribution draws the
    // word and then, with a second draw, the separator: one of nine values gives a line break, the
    // others a space.
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    while (out.tellp() < 4096) out << kWords[word(random)] << (word(random) == 0 ? "\n" : " ");
    out << '\n';
    return out.str();
}

template <class F>
double best(int runs, F&& work) {
    // Starts above any real duration so the first run replaces it. The fastest run is kept because
    // other load on the machine tends to add time. `work` is called `runs` times, so it must be
    // repeatable and reset what it counts.
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        fastest = std::min(fastest, millisecondsSince(start));
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10'000;
    const fs::path root = fs::temp_directory_path() / "kavilo-bench-workspace";
    fs::remove_all(root);
    fs::create_directories(root / "thoughts");
    // A fixed seed, so repeated runs with the same standard library generate the same texts.
    std::mt19937 random(7);
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const std::string text = thoughtText(i, random);
        bytes += text.size();
        // The temporary stream closes at the end of the statement, so the file is handed to the
        // system before any timing starts.
        std::ofstream(root / "thoughts" / ("thought-" + std::to_string(i) + ".md"), std::ios::binary) << text;
    }

    std::size_t plainBytes = 0;
    const double plain = best(3, [&] {
        // Reset in each run, or the total would cover three reads and not match `bytes`.
        plainBytes = 0;
        for (const auto& entry : fs::directory_iterator(root / "thoughts")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            plainBytes += text.size();
        }
    });

    kavilo::WorkspaceStore store(root);
    std::size_t listed = 0;
    const double listing = best(3, [&] { listed = store.readWorkspace().value().size(); });

    const kavilo::CommandTable table = kavilo::buildCommandTable();
    kavilo::CommandContext context{store};
    std::string answer;
    const double command = best(3, [&] {
        answer = kavilo::CommandTable::runToText(*table.find("read_workspace"), nullptr, context).value();
    });

    std::printf("workspace: %d thoughts, %.1f MB\n", count, static_cast<double>(bytes) / 1e6);
    std::printf("plain read of the files:           %8.1f ms (%zu bytes)\n", plain, plainBytes);
    std::printf("read_workspace listing:            %8.1f ms (%zu files)\n", listing, listed);
    std::printf("listing + JSON answer text:        %8.1f ms (%.1f MB of JSON)\n", command,
                static_cast<double>(answer.size()) / 1e6);
    fs::remove_all(root);

    // A batch of new files whose last entry repeats one: refused in the check pass.
    const fs::path empty = fs::temp_directory_path() / "kavilo-bench-batch";
    fs::remove_all(empty);
    fs::create_directories(empty);
    kavilo::WorkspaceStore batchStore(empty);
    // Builds the batch outside the timed part, so only `commitFiles` is measured. Names 0 to
    // entries - 1 are distinct and the repeat comes last, so a check that goes in order meets it
    // only at the end: 6,000 gives 6,001 entries.
    auto duplicateCheck = [&](int entries) {
        std::vector<kavilo::FileChange> batch;
        for (int i = 0; i < entries; ++i) batch.push_back({"thoughts/" + std::to_string(i) + ".md", "x", {}});
        batch.push_back({"thoughts/0.md", "y", {}});
        return best(3, [&] { (void)batchStore.commitFiles(batch); });
    };
    const double small = duplicateCheck(6'000);
    const double large = duplicateCheck(60'000);
    std::printf("batch refused as duplicate, 6,000:  %8.1f ms\n", small);
    // A ratio near 10 means linear work; a check that compared each entry with all the others
    // would come out near 100.
    std::printf("batch refused as duplicate, 60,000: %8.1f ms (x%.1f)\n", large, large / small);

    // 50 MB of arguments on standard input, beside cat reading the same bytes.
    const fs::path input = empty / "args.json";
    {
        // The block closes the stream before anything reads the file, which holds 50,000,010
        // bytes: eight before the padding and two after it.
        std::ofstream out(input, std::ios::binary);
        out << R"({"pad":")" << std::string(50'000'000, 'x') << R"("})";
    }
    // Both commands share this redirection, so they read the same bytes and neither spends time
    // printing. `std::system` starts a shell for both, so that cost is in both figures.
    const std::string redirect = " < '" + input.string() + "' > /dev/null";
    const double cat = best(3, [&] { (void)std::system(("cat" + redirect).c_str()); });
    const std::string invoke = "KAVILO_WORKSPACE='" + empty.string() + "' '" + KAVILO_BINARY +
                               "' invoke workspace_location -" + redirect;
    const double invoked = best(3, [&] { (void)std::system(invoke.c_str()); });
    std::printf("50 MB on standard input, cat:       %8.1f ms\n", cat);
    std::printf("50 MB on standard input, invoke:    %8.1f ms\n", invoked);
    fs::remove_all(empty);
    return 0;
}
