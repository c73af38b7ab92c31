// Runs the frame fuzz target without libFuzzer: every file of the corpus
// folders given, then a fixed number of inputs mutated from them with a fixed
// seed, so every run sees the same inputs.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

// The fuzz target, linked in with C linkage as libFuzzer would call it; its return value is
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {
constexpr int Mutated_Inputs = 20000;
// Mutated inputs are cut to this many bytes, while corpus files run at full length.
constexpr int Max_Input = 512;

void Run_One(const QByteArray &input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()),
                           static_cast<std::size_t>(input.size()));
}

// pick(bound) is random() modulo bound, so bound must be positive; main returns before calling
// this on an empty corpus.
QByteArray Mutate(const std::vector<QByteArray> &corpus, std::mt19937 &random) {
    const auto pick = [&random](int bound) {
        return static_cast<int>(random() % static_cast<unsigned>(bound));
    };
    QByteArray input = corpus[static_cast<std::size_t>(pick(static_cast<int>(corpus.size())))];
    const int edits = 1 + pick(8);
    for (int i = 0; i < edits; ++i) {
        // An empty input gives 0 here, as pick(0) would divide by zero; byte edits then skip, and
        // insert and remove still work at 0.
        const int at = input.isEmpty() ? 0 : pick(input.size());
        switch (pick(6)) {
        case 0: // new byte
            if (!input.isEmpty()) {
                input[at] = char(pick(256));
            }
            break;
        case 1: // flipped bit
            if (!input.isEmpty()) {
                input[at] = char(input.at(at) ^ (1 << pick(8)));
            }
            break;
        case 2:
            input.insert(at, char(pick(256)));
            break;
        case 3:
            input.remove(at, 1 + pick(4));
            break;
        case 4: // a piece repeated
            // mid copies the piece before it is inserted, so "ABC" with at 1 and length 2 becomes
            // "ABCBC".
            input.insert(at, input.mid(at, 1 + pick(16)));
            break;
        case 5: { // spliced with another input
            const QByteArray &other =
                corpus[static_cast<std::size_t>(pick(static_cast<int>(corpus.size())))];
            // Keeps the first at bytes and appends another entry's tail: "ABCDEF" with at 2 and
            // "xyz" from 1 gives "AByz".
            input = input.left(at) + other.mid(other.isEmpty() ? 0 : pick(other.size()));
            break;
        }
        }
    }
    return input.left(Max_Input);
}
} // namespace

int main(int argc, char **argv) {
    std::vector<QByteArray> corpus;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo given(QString::fromLocal8Bit(argv[i]));
        const QFileInfoList files =
            given.isDir() ? QDir(given.filePath()).entryInfoList(QDir::Files, QDir::Name)
                          : QFileInfoList{given};
        for (const QFileInfo &file_info : files) {
            QFile file(file_info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "fuzz_main: cannot read %s\n", qPrintable(file.fileName()));
                return 2;
            }
            corpus.push_back(file.readAll());
            // Each corpus file runs unmutated as soon as it is read.
            Run_One(corpus.back());
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    // A fixed seed gives the same mutation sequence on every run.
    std::mt19937 random(20261216);
    for (int i = 0; i < Mutated_Inputs; ++i) {
        Run_One(Mutate(corpus, random));
    }
    std::printf("%zu corpus inputs and %d mutated inputs passed\n", corpus.size(), Mutated_Inputs);
    return 0;
}
