/*
 * Converts a NetworkWeights to and from the bytes of its file. readNetworkFile loads the bytes and
 * hands them to readNetwork, which checks header, shape, length and checksum before it decodes the
 * weights, then checks that the weights stay within the arithmetic's range. In the other direction
 * writeNetworkFile stores what networkBytes lays out. The field order in readNetwork, networkBytes
 * and expectedLength must stay the same, so a change of layout touches all three.
 */
#include "eval/NetworkFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qev {

namespace {

// The magic's 8 bytes and seven 4-byte fields, 36 in all.
constexpr std::size_t HeaderBytes = 8 + 4 * 7;

// The exclusive or comes before the multiplication, as FNV-1a requires. The cast to unsigned char
// keeps bytes from 0x80 up from being sign-extended, which would change the hash where char is
// signed.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Shifts the value instead of copying its memory, so the result does not depend on the machine's
// byte order: 0x0102 in 2 bytes is appended as 02, then 01.
void putLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads little-endian fields in order; reading past the end is the caller's check.
struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    // Each byte is widened to 64 bits before its shift, which reaches 56 for an 8-byte field. The
    // bytes 2C 01 give 0x012C, or 300.
    std::uint64_t take(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        at += count;
        return value;
    }
    // The signed value returns through the unsigned type of its width: FE FF is read as 65534 and
    // becomes -2.
    std::int16_t int16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(take(2))); }
    std::int32_t int32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(take(4))); }
};

// For 256 neurons and 8 buckets: 36 + 2 * (196608 + 256 + 4096) + 32 + 8 = 401996 bytes.
std::size_t expectedLength(std::size_t hidden, std::size_t buckets) {
    return HeaderBytes + 2 * (NetworkInputs * hidden + hidden + buckets * 2 * hidden) + 4 * buckets + 8;
}

}  // namespace

// On failure network is left as it was, because the weights are gathered in a local object and
// moved out only after the last check.
bool readNetwork(std::string_view bytes, const std::string& name, NetworkWeights& network, std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = name + ": " + what;
        return false;
    };
    // The size is tested first so that memcmp cannot read past a shorter input.
    if (bytes.size() < sizeof NetworkMagic || std::memcmp(bytes.data(), NetworkMagic, sizeof NetworkMagic) != 0)
        return fail("not a network file (no QEVNNUE header)");
    // Reader does not check its bounds; from here the seven header fields are known to be present.
    if (bytes.size() < HeaderBytes)
        return fail(std::to_string(bytes.size()) + " bytes, too few for the header (cut short?)");
    Reader in{bytes, sizeof NetworkMagic};
    const std::uint32_t version = static_cast<std::uint32_t>(in.take(4));
    if (version != NetworkFileVersion)
        return fail("version " + std::to_string(version) + ", this program reads version " + std::to_string(NetworkFileVersion));
    const std::uint32_t inputs = static_cast<std::uint32_t>(in.take(4));
    const std::uint32_t hidden = static_cast<std::uint32_t>(in.take(4));
    const std::uint32_t buckets = static_cast<std::uint32_t>(in.take(4));
    // The three are initialised from left to right, which is their order in the file.
    const std::int32_t qa = in.int32(), qb = in.int32(), scale = in.int32();
    if (inputs != NetworkInputs) return fail(std::to_string(inputs) + " inputs, not " + std::to_string(NetworkInputs));
    // Any width within the limit passes here; whether it is the build's own is for fromWeights to
    // decide.
    if (hidden < 1 || hidden > MaxNetworkHidden)
        return fail("a first layer of " + std::to_string(hidden) + " neurons, not 1 to " + std::to_string(MaxNetworkHidden));
    if (buckets < 1 || buckets > MaxNetworkBuckets)
        return fail(std::to_string(buckets) + " output buckets, not 1 to " + std::to_string(MaxNetworkBuckets));
    // A scale of 0 must not get through: maxOutputWeight divides by qa, and Network::evaluate by
    // qa and qb.
    if (qa < 1 || qa > MaxActivationScale || qb < 1 || qb > 32767 || scale < 1 || scale > 100000)
        return fail("scales out of range (activation 1 to 255, weight 1 to 32767, output 1 to 100000)");
    // The shape is bounded by now, so this product cannot overflow. The exact match below also
    // keeps the weight reads inside the bytes.
    const std::size_t length = expectedLength(hidden, buckets);
    if (bytes.size() != length)
        return fail(std::to_string(bytes.size()) + " bytes, where its shape takes " + std::to_string(length) +
                    (bytes.size() < length ? " (cut short?)" : " (something after the network?)"));
    // A second Reader looks at the last 8 bytes, leaving the first one at the start of the
    // weights.
    const std::uint64_t stored = Reader{bytes, length - 8}.take(8);
    if (fnv1a(bytes.substr(0, length - 8)) != stored) return fail("its checksum does not match its contents");

    NetworkWeights read;
    read.hidden = static_cast<int>(hidden);
    read.buckets = static_cast<int>(buckets);
    read.activationScale = qa;
    read.weightScale = qb;
    read.outputScale = scale;
    // The four blocks are taken in file order from the same Reader, so these loops cannot be
    // swapped.
    read.featureWeights.resize(static_cast<std::size_t>(NetworkInputs) * hidden);
    for (auto& w : read.featureWeights) w = in.int16();
    read.featureBiases.resize(hidden);
    for (auto& b : read.featureBiases) b = in.int16();
    read.outputWeights.resize(static_cast<std::size_t>(buckets) * 2 * hidden);
    for (auto& w : read.outputWeights) w = in.int16();
    read.outputBiases.resize(buckets);
    for (auto& b : read.outputBiases) b = in.int32();

    // No accumulator may leave 16 bits: a neuron's bias and its largest 32 feature weights.
    std::vector<int> magnitudes(NetworkInputs);
    for (std::uint32_t n = 0; n < hidden; ++n) {
        // A neuron's weights lie one row apart: with 256 neurons, feature 3 of neuron 5 is at 3 *
        // 256 + 5 = 773.
        for (int f = 0; f < NetworkInputs; ++f) magnitudes[f] = std::abs(read.featureWeights[static_cast<std::size_t>(f) * hidden + n]);
        // Only the 32 largest magnitudes are needed at the front; the order of the rest does not
        // matter.
        std::partial_sort(magnitudes.begin(), magnitudes.begin() + MaxActiveFeatures, magnitudes.end(), std::greater<>());
        long long reach = std::abs(read.featureBiases[n]);
        for (int i = 0; i < MaxActiveFeatures; ++i) reach += magnitudes[i];
        // Magnitudes count whatever their sign, so the test covers both ends of the range. A bias
        // of 1000 with 32 weights of 992 reaches 32744 and passes; with weights of 993 it reaches
        // 32776 and is refused.
        if (reach > 32767) return fail("neuron " + std::to_string(n) + " of the first layer can leave 16 bits");
    }
    // At a scale of 255, a layer of 32 neurons is held to 128 by the 16-bit product, one of 2048
    // to 8 by the 32-bit sum.
    const int bound = maxOutputWeight(read.hidden, qa);
    for (const auto w : read.outputWeights)
        if (std::abs(w) > bound) return fail("an output weight past " + std::to_string(bound));
    network = std::move(read);
    return true;
}

bool readNetworkFile(const std::string& path, NetworkWeights& network, std::string& error) {
    // The pointer closes the file on every return, and does not call fclose when fopen gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes;
    char buffer[1 << 16];
    // Stops a little past the largest shape: a longer file is refused without reading it all.
    const std::size_t limit = expectedLength(MaxNetworkHidden, MaxNetworkBuckets) + 1;
    // The limit is tested before each read, so at most one buffer is read beyond it. A short read
    // does not end the loop, only an empty one.
    for (std::size_t got; bytes.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        bytes.append(buffer, got);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
    if (std::ferror(file.get())) {
        error = path + ": cannot be read (a directory?)";
        return false;
    }
    return readNetwork(bytes, path, network, error);
}

std::string networkBytes(const NetworkWeights& network) {
    // The length is given because the magic ends in a zero byte, which must be kept.
    std::string out(NetworkMagic, sizeof NetworkMagic);
    putLittle(out, NetworkFileVersion, 4);
    putLittle(out, NetworkInputs, 4);
    putLittle(out, static_cast<std::uint32_t>(network.hidden), 4);
    putLittle(out, static_cast<std::uint32_t>(network.buckets), 4);
    putLittle(out, static_cast<std::uint32_t>(network.activationScale), 4);
    putLittle(out, static_cast<std::uint32_t>(network.weightScale), 4);
    putLittle(out, static_cast<std::uint32_t>(network.outputScale), 4);
    for (const auto w : network.featureWeights) putLittle(out, static_cast<std::uint16_t>(w), 2);
    for (const auto b : network.featureBiases) putLittle(out, static_cast<std::uint16_t>(b), 2);
    for (const auto w : network.outputWeights) putLittle(out, static_cast<std::uint16_t>(w), 2);
    for (const auto b : network.outputBiases) putLittle(out, static_cast<std::uint32_t>(b), 4);
    // The hash is computed before putLittle appends, so it covers what precedes the checksum and
    // not the checksum itself.
    putLittle(out, fnv1a(out), 8);
    return out;
}

bool writeNetworkFile(const std::string& path, const NetworkWeights& network, std::string& error) {
    const std::string bytes = networkBytes(network);
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It is called
    // even after a short write, to release the file.
    const bool closed = std::fclose(file) == 0;
    // The tests stop at the first failure, so an incomplete file is never renamed over path.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace qev
