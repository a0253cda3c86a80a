#include "calculators/transfer_tax/transfer_tax.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "core/numbers.h"
#include "rates/rate_client.h"

namespace arvale::calculators {

namespace {

constexpr int kEver = INT_MIN;  // "before ..." as the first year of a row
constexpr int kOn = INT_MAX;    // "... and later" as the last year of a row

// The unified rate schedule of 1977, the base every later year's schedule starts from.
constexpr TaxBracket kBaseSchedule[] = {
    {0, 0, 180},
    {10'000, 1'800, 200},
    {20'000, 3'800, 220},
    {40'000, 8'200, 240},
    {60'000, 13'000, 260},
    {80'000, 18'200, 280},
    {100'000, 23'800, 300},
    {150'000, 38'800, 320},
    {250'000, 70'800, 340},
    {500'000, 155'800, 370},
    {750'000, 248'300, 390},
    {1'000'000, 345'800, 410},
    {1'250'000, 448'300, 430},
    {1'500'000, 555'800, 450},
    {2'000'000, 780'800, 490},
    {2'500'000, 1'025'800, 530},
    {3'000'000, 1'290'800, 550},
};

// The top rate of the years after 2001: the base schedule up to `top.over`, then `top`.
struct TopRate {
    int from, to;
    TaxBracket top;
};
constexpr TopRate kTopRates[] = {
    {2002, 2002, {2'500'000, 1'025'800, 500}},
    {2003, 2003, {2'000'000, 780'800, 490}},
    {2004, 2004, {2'000'000, 780'800, 480}},
    {2005, 2005, {2'000'000, 780'800, 470}},
    {2006, 2006, {2'000'000, 780'800, 460}},
    {2007, 2009, {1'500'000, 555'800, 450}},
    {2010, 2012, {500'000, 155'800, 350}},
    {2013, kOn, {1'000'000, 345'800, 400}},
};

// The 5 percent surcharge that took back the benefit of the graduated rates and the credit: 5
// percent of the amount above `over`, up to `upTo`.
struct Surcharge {
    int from, to;
    long long over, upTo;
    int rateTenths;
};
constexpr Surcharge kSurcharges[] = {
    {kEver, 1997, 10'000'000, 21'040'000, 50},
    {1998, 2001, 10'000'000, 17'184'000, 50},
};

// Gift tax years use the schedule of the years of death with the same rates.
constexpr int kLastGiftYearAt35 = 2012;
constexpr int kFirstGiftYearAt40 = 2013;

struct YearAmount {
    int from, to;
    long long amount;
};

constexpr YearAmount kEstateExemption[] = {
    {kEver, 1997, 600'000},       {1998, 1998, 625'000},       {1999, 1999, 650'000},
    {2000, 2001, 675'000},        {2002, 2003, 1'000'000},     {2004, 2005, 1'500'000},
    {2006, 2008, 2'000'000},      {2009, 2009, 3'500'000},     {2010, 2011, 5'000'000},
};

constexpr YearAmount kGiftBasicExclusion[] = {
    {1977, 1977, 120'667},   {1978, 1978, 134'000},   {1979, 1979, 147'333},     {1980, 1980, 161'563},
    {1981, 1981, 175'625},   {1982, 1982, 225'000},   {1983, 1983, 275'000},     {1984, 1984, 325'000},
    {1985, 1985, 400'000},   {1986, 1986, 500'000},   {1987, 1997, 600'000},     {1998, 1998, 625'000},
    {1999, 1999, 650'000},   {2000, 2001, 675'000},   {2002, 2010, 1'000'000},   {2011, 2011, 5'000'000},
    {2012, 2012, 5'120'000},
};

constexpr YearAmount kEstateCredit[] = {
    {kEver, 1997, 192'800},  {1998, 1998, 202'050},  {1999, 1999, 211'300},    {2000, 2001, 220'550},
    {2002, 2003, 345'800},   {2004, 2005, 555'800},  {2006, 2008, 780'800},    {2009, 2009, 1'455'800},
    {2010, 2011, 1'730'800},
};

// The share of a deceased spouse's unused exclusion that the credit takes: the top rate of the year,
// for decedents from the first year of portability.
struct YearRate {
    int from, to;
    int tenths;
};
constexpr YearRate kDsueCreditShare[] = {{kFirstPortabilityYear, 2012, 350}, {2013, kOn, 400}};

constexpr YearRate kGstRates[] = {
    {kEver, 2001, 550}, {2002, 2002, 500}, {2003, 2003, 490}, {2004, 2004, 480}, {2005, 2005, 470},
    {2006, 2006, 460},  {2007, 2009, 450}, {2010, 2010, 0},   {2011, 2012, 350}, {2013, kOn, 400},
};

// The table of the credit for state death taxes, on the adjusted taxable estate.
constexpr TaxBracket kStateDeathTaxCredit[] = {
    {40'000, 0, 8},             {90'000, 400, 16},          {140'000, 1'200, 24},       {240'000, 3'600, 32},
    {440'000, 10'000, 40},      {640'000, 18'000, 48},      {840'000, 27'600, 56},      {1'040'000, 38'800, 64},
    {1'540'000, 70'800, 72},    {2'040'000, 106'800, 80},   {2'540'000, 146'800, 88},   {3'040'000, 190'800, 96},
    {3'540'000, 238'800, 104},  {4'040'000, 290'800, 112},  {5'040'000, 402'800, 120},  {6'040'000, 522'800, 128},
    {7'040'000, 650'800, 136},  {8'040'000, 786'800, 144},  {9'040'000, 930'800, 152},  {10'040'000, 1'082'800, 160},
};

// The part of the table amount allowed as the credit was repealed, in percent.
constexpr YearRate kStateCreditAllowed[] = {{kEver, 2001, 1000}, {2002, 2002, 750}, {2003, 2003, 500},
                                            {2004, 2004, 250},   {2005, kOn, 0}};

template <typename Row, std::size_t N>
const Row* RowFor(const Row (&table)[N], int year) {
    for (const Row& r : table)
        if (year >= r.from && year <= r.to) return &r;
    return nullptr;
}

// rate * amount with the rate in tenths of a percent; exact for whole-dollar amounts.
long double Share(int tenths, long double amount) { return amount * tenths / 1000.0L; }

// The bracket an amount falls in: the highest one it is above. Nothing for 0 or less.
const TaxBracket* BracketOf(const std::vector<TaxBracket>& schedule, long double x) {
    const TaxBracket* found = nullptr;
    for (const TaxBracket& b : schedule)
        if (x > b.over) found = &b;
    return found;
}

long double TaxOn(const std::vector<TaxBracket>& schedule, long double x) {
    const TaxBracket* b = BracketOf(schedule, x);
    return b ? b->base + Share(b->rateTenths, x - b->over) : 0.0L;
}

const std::vector<TaxBracket>& GiftSchedule(int year) {
    static const std::vector<TaxBracket> at35 = EstateSchedule(kLastGiftYearAt35);
    static const std::vector<TaxBracket> at40 = EstateSchedule(kFirstGiftYearAt40);
    return year < kFirstGiftYearAt40 ? at35 : at40;
}

}  // namespace

std::vector<TaxBracket> EstateSchedule(int year) {
    std::vector<TaxBracket> schedule;
    const TopRate* top = RowFor(kTopRates, year);
    for (const TaxBracket& b : kBaseSchedule)
        if (!top || b.over < top->top.over) schedule.push_back(b);
    if (top) schedule.push_back(top->top);
    return schedule;
}

double TentativeTax(double x, int year) {
    long double tax = TaxOn(EstateSchedule(year), x);
    if (const Surcharge* s = RowFor(kSurcharges, year); s && x > s->over) {
        const long double above = x < s->upTo ? static_cast<long double>(x) : static_cast<long double>(s->upTo);
        tax += Share(s->rateTenths, above - s->over);
    }
    return static_cast<double>(tax);
}

double CurrentLawTentativeTax(double x, int year) { return static_cast<double>(TaxOn(GiftSchedule(year), x)); }

double InverseTentativeTax(double t, int year) {
    const std::vector<TaxBracket>& schedule = GiftSchedule(year);
    const TaxBracket* bracket = &schedule.front();
    for (const TaxBracket& b : schedule)
        if (t > b.base) bracket = &b;
    return static_cast<double>(bracket->over + (t - static_cast<long double>(bracket->base)) * 1000.0L / bracket->rateTenths);
}

double EstateExemptionEquivalent(int year, const YearAmounts& fetched) {
    if (const YearAmount* row = RowFor(kEstateExemption, year)) return static_cast<double>(row->amount);
    return fetched.exemptionEquivalent;
}

double GiftBasicExclusion(int year, const YearAmounts& fetched) {
    if (year < 1977) throw std::out_of_range("no basic exclusion for gifts of " + std::to_string(year));
    if (const YearAmount* row = RowFor(kGiftBasicExclusion, year)) return static_cast<double>(row->amount);
    return fetched.exemptionEquivalent;
}

double EstateUnifiedCredit(int year, double dsue, double specificExemption, const YearAmounts& fetched) {
    const YearAmount* row = RowFor(kEstateCredit, year);
    long double credit = row ? static_cast<long double>(row->amount) : static_cast<long double>(fetched.unifiedCredit);
    if (const YearRate* share = RowFor(kDsueCreditShare, year)) credit += Share(share->tenths, dsue);
    if (specificExemption > 0) credit -= Share(200, specificExemption);
    return static_cast<double>(credit);
}

double StateDeathTaxCredit(double adjustedTaxableEstate, int year) {
    static const std::vector<TaxBracket> table(std::begin(kStateDeathTaxCredit), std::end(kStateDeathTaxCredit));
    long double credit = TaxOn(table, adjustedTaxableEstate);
    if (credit < 0) credit = 0;
    const double whole = Round(credit, 0);
    return static_cast<double>(Share(RowFor(kStateCreditAllowed, year)->tenths, whole));
}

double GstRate(int year) { return RowFor(kGstRates, year)->tenths / 1000.0; }

std::string WholeDollars(double v) { return FormatCurrency(v, 0); }

// ---------------------------------------------------------------------------------------------------

std::optional<YearAmounts> FetchExclusionAndCredit(form::Services& services, int year, std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::optional<YearAmounts> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (year < 1 || year > 9999) return fail("There is no year " + std::to_string(year));
    const rates::ExclusionAndCredit got = rates::FetchExclusionAndCredit(year, [&](const std::string& url) {
        const form::HttpResult r = services.httpGet(url);
        // A reply ending in a line break still means the same amount.
        const auto first = r.body.find_first_not_of(" \t\r\n");
        const auto last = r.body.find_last_not_of(" \t\r\n");
        std::string body = first == std::string::npos ? std::string() : r.body.substr(first, last - first + 1);
        return rates::HttpReply{r.ok, r.status, std::move(body), r.error, r.note};
    });
    if (!got.ok) return fail(got.error.empty() ? "The rate server did not answer" : got.error);
    // A zero or negative exclusion is no published amount: taxing a whole estate on it would be wrong.
    if (!(got.exemptionEquivalent > 0) || !(got.unifiedCredit > 0))
        return fail("The rate server's answer is not an amount");
    // The credit is the tax on the exclusion amount: two figures that disagree cannot both be right.
    const double taxOnExclusion = Round(CurrentLawTentativeTax(got.exemptionEquivalent, year), 0);
    if (year >= 2011 && std::fabs(taxOnExclusion - got.unifiedCredit) > 0.5)
        return fail("The rate server's unified credit of " + WholeDollars(got.unifiedCredit) + " for " +
                    std::to_string(year) + " is not the tax on its exclusion amount of " +
                    WholeDollars(got.exemptionEquivalent) + " (" + WholeDollars(taxOnExclusion) + ")");
    return YearAmounts{got.exemptionEquivalent, got.unifiedCredit};
}

std::optional<YearAmounts> ExclusionSource::known(int year) const {
    if (auto it = years_.find(year); it != years_.end()) return it->second;
    return std::nullopt;
}

std::optional<YearAmounts> ExclusionSource::get(int year) {
    if (auto it = years_.find(year); it != years_.end()) return it->second;
    const std::string what = "The exemption equivalent and unified credit of " + std::to_string(year);
    if (!form_.services().isOnline()) {
        form_.error(kOfflineExclusionMessage);
        form_.error(what + " are not known without a connection; nothing was calculated.");
        return std::nullopt;
    }
    std::string why;
    const std::optional<YearAmounts> got = FetchExclusionAndCredit(form_.services(), year, &why);
    if (!got) {
        // The reason may be a sentence or two of its own (the rate history's word on the year).
        if (!why.empty() && why.back() != '.') why += '.';
        form_.error(what + " could not be retrieved: " + why + " Nothing was calculated.");
        return std::nullopt;
    }
    years_[year] = *got;
    return got;
}

}  // namespace arvale::calculators
