// Fuzz target: the rate server's data loader. The first byte chooses which of the two data files the
// rest replaces (even: section7520_rates.csv, odd: exclusion_credit.csv); the other is the project's.
// Checked, besides the sanitizers' findings: a refused file is refused with a message naming the file
// and its line; a taken one holds only figures a client would take from a server (published rates,
// whole amounts within the bounds the law has had), and the server built on it serves each of them
// as such.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "rateserver/rate_data.h"
#include "rateserver/site.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = fs::temp_directory_path() / ("arvale-rate-data-fuzz-" + std::to_string(::getpid()));
    static const bool ready = [] {
        fs::create_directories(dir);
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const bool amounts = data[0] & 1;
    const std::string fuzzed = amounts ? "exclusion_credit.csv" : "section7520_rates.csv";
    const std::string kept = amounts ? "section7520_rates.csv" : "exclusion_credit.csv";
    fs::copy_file(fs::path(ARVALE_FUZZ_DATA_DIR) / kept, dir / kept, fs::copy_options::overwrite_existing);
    std::ofstream(dir / fuzzed, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));

    arvale::rated::RateData loaded;
    try {
        loaded = arvale::rated::LoadRateData(dir);
    } catch (const std::runtime_error& e) {
        const std::string why = e.what();
        if (why.rfind((dir / fuzzed).string() + ":", 0) != 0) Broken("a refusal that names no file and line: " + why);
        return 0;
    }
    const arvale::rated::Site site(loaded);
    for (const auto& [key, tenths] : loaded.rateTenths) {
        const int year = key / 12, month = key % 12 + 1;
        if (year < 1 || year > 9999) Broken("a year out of range is taken");
        if (tenths <= 0 || tenths > 300 || tenths % 2 != 0) Broken("a rate no month can have is taken");
        char name[32];
        std::snprintf(name, sizeof name, "/7520Rates/%d%04d.rate", month, year);
        const auto reply = site.Answer(name);
        if (reply.status != 200 || reply.body != arvale::rated::RateText(tenths)) Broken("a loaded rate is not served");
    }
    for (const auto& [year, a] : loaded.amounts) {
        if (year < 1 || year > 9999) Broken("a year out of range is taken");
        if (a.exemptionEquivalent < 120667 || a.exemptionEquivalent > 100000000) Broken("an impossible exclusion is taken");
        if (a.unifiedCredit < 30000 || a.unifiedCredit > 40000000) Broken("an impossible credit is taken");
    }
    return 0;
}
