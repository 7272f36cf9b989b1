#include "scan/scan_pass.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "core/steps.hpp"
#include "scan/labels.hpp"

namespace scan {
namespace {

using os::Channel;

// Sets a label only when asked with a text different from the one cached for its key, and
// builds the text only then; the label itself is still set for every chunk.
class CachedText {
  public:
    template <typename Make>
    const std::string& get(std::int64_t key, Make&& make) {
        if (key != key_) {
            key_ = key;
            text_ = make();
        }
        return text_;
    }

  private:
    std::int64_t key_ = std::numeric_limits<std::int64_t>::min();
    std::string text_;
};

}  // namespace

bool ScanPass(core::Host& host, os::Channels& channels, const std::string& path,
              std::vector<FoundModule>& found, const EngineConfig& config) {
    core::Steps step(host);
    const auto status = [&](const std::string& text) { step([&] { host.setStatusText(text); }); };
    const auto progress = [&](const std::string& text) {
        step([&] { host.setProgressText(text); });
    };

    found.clear();
    // A sequential open fails on a missing file, where a binary open would create it. Once an
    // open is given up on, the steps that need the open file are skipped rather than asked
    // about again: the pass goes on with nothing to read.
    bool opened = step([&] { channels.openInput(Channel::Input, path); });
    if (opened) {
        step([&] { channels.close(Channel::Input); });
        opened = step([&] { channels.openBinary(Channel::Input, path); });
    }
    std::int64_t remaining = 0;
    if (opened) step([&] { remaining = channels.length(Channel::Input); });
    const std::int64_t startLength = remaining;

    // No input can reach the Scan Setup check boxes while the scan runs, so reading them once
    // here gives what asking for every chunk would give, and keeps that off the chunk loop.
    const ChunkMatcher matcher(enabledSignatures(host.scanOptions()), config.matcher);

    // Chunks are read ahead and searched on worker threads when the file spans more than one
    // block; the loop below still takes every chunk in order and does all host calls itself.
    std::unique_ptr<ChunkPipeline> pipeline;
    if (remaining > config.chunksPerBlock * kChunkSize)
        pipeline = std::make_unique<ChunkPipeline>(channels.descriptor(Channel::Input), remaining,
                                                   matcher, config);

    std::int64_t entry = 1;  // the number the next entry gets
    std::int64_t index = 0;  // chunks taken so far
    double value = 0;
    CachedText countLabel, progressLabel;
    std::vector<char> own;
    while (remaining != 0) {
        const std::int64_t length = std::min(remaining, kChunkSize);
        std::int64_t offset = 0;
        step([&] { offset = channels.position(Channel::Input); });
        // The workers' reads assume the chunks lie back to back from offset 0; after an ignored
        // read failure the position stays behind, and the rest is read here, one by one.
        if (pipeline && offset != index * kChunkSize) pipeline.reset();
        const ChunkResult* ahead = pipeline ? pipeline->chunk(index) : nullptr;

        status(countLabel.get(entry, [&] { return countText(entry - 1); }));
        step([&] {
            // Asked of the open file again (by the worker, just before it read the chunk, when
            // the chunk was read ahead); a file that shrank to nothing keeps its first length.
            const std::int64_t now = ahead && ahead->fileLength >= 0
                                         ? ahead->fileLength
                                         : channels.length(Channel::Input);
            value = progressValue(remaining, now > 0 ? now : startLength);
        });
        const std::int64_t rounded = roundedProgress(value);
        progress(progressLabel.get(rounded, [&] { return progressText(rounded); }));

        const ChunkHits* hits = ahead ? &ahead->hits : nullptr;
        ChunkHits readHere;
        if (hits) {
            step([&] { channels.seek(Channel::Input, offset + length); });
        } else {
            own.assign(static_cast<std::size_t>(length) + ChunkMatcher::kPadding, '\0');
            const std::span<char> into(own.data(), static_cast<std::size_t>(length));
            // A read that was given up on counts as zero bytes.
            if (!step([&] { channels.read(Channel::Input, into); }))
                std::fill(into.begin(), into.end(), '\0');
            readHere = matcher.find(own.data(), into.size());
            hits = &readHere;
        }

        for (SignatureMask m = hits->found; m; m &= m - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(m));
            const Signature& sig = kSignatures[i];
            const std::int64_t at = offset + hits->at[i];
            found.push_back({std::string(sig.kind), at - sig.headerOffset});
            status(hitText(sig, at));
            ++entry;
        }
        remaining -= length;
        ++index;
    }
    pipeline.reset();

    status(countText(entry - 1));
    progress(finalProgressText());
    if (entry - 1 < 1) {
        status(kNothingFound);
        step([&] { channels.closeAll(); });
        return false;
    }
    return true;
}

}  // namespace scan
