// Case files: a flat run of N reals, the first the calculator's code, all 8-byte or all 6-byte.
// Opening reads and decodes every value before touching a field, so a short or foreign file
// leaves the window exactly as it was. Saving gathers every value first, then replaces the file all
// or nothing (core/user_file.h), so a failed save (no permission, full disk) never leaves a truncated
// case behind, and a read-only file, a device or a pipe is refused.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/real48.h"
#include "core/user_file.h"
#include "shell/form/calculator.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::form {

namespace {

// The runtime's I/O message with the system's own words after it ("I/O error 13: Permission denied");
// a file we refuse ourselves is named with our reason ("I/O error: /dev/full: it is a device, not a file").
RuntimeError IoFault(const UserFileError& e) {
    if (e.code() != 0) return RuntimeError(std::string(IoError(e.code()).what()) + ": " + e.reason());
    return RuntimeError("I/O error: " + e.path() + ": " + e.reason());
}

// Reads at most `limit` bytes: a case file is a few hundred bytes, and a huge file picked by
// mistake must not be pulled into memory. Only a regular file is read, so a pipe or a device picked
// by mistake cannot hang the window.
std::vector<unsigned char> ReadHead(const std::string& path, std::size_t limit) {
    int fd = -1;
    try {
        fd = OpenRegularFileForReading(path);
    } catch (const UserFileError& e) {
        throw IoFault(e);
    }
    std::vector<unsigned char> bytes(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw IoFault(UserFileError(path, err, std::strerror(err)));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

}  // namespace

// ---- open ----

std::string CalculatorForm::caseValueText(double v) const {
    return readingReal48_ ? FormatShortestReal48(v) : FormatShortestRoundTrip(v);
}

namespace {

// The unseen window's host: its messages are kept, not shown; the clock, the online check and the
// rate server are the visible window's, so it calculates as that one will.
class UnseenServices : public RecordingServices {
public:
    explicit UnseenServices(Services& real) : real_(real) {}
    std::chrono::system_clock::time_point now() override { return real_.now(); }
    bool isOnline() override { return real_.isOnline(); }
    HttpResult httpGet(const std::string& url) override { return real_.httpGet(url); }
    std::string clipboardText() override { return real_.clipboardText(); }

private:
    Services& real_;
};

std::string ValueText(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

}  // namespace

bool CalculatorForm::openCaseFileAt(const std::string& path) {
    const CaseFileLayout& layout = caseFile;
    const std::size_t n = static_cast<std::size_t>(layout.count());
    const std::size_t tailMax = layout.tail ? static_cast<std::size_t>(layout.tail->maxValues) : 0;
    // One byte more than the longest file the window writes: a longer one is no case of this window.
    const std::vector<unsigned char> bytes = ReadHead(path, (n + tailMax) * 8 + 1);
    const auto isWindowsFirst = [&](double first) {
        return layout.hasCode() ? first == layout.code : layout.acceptsFirst(first);
    };

    // The width is decided by the first value alone: 8-byte first where the window writes 8-byte
    // reals, then the older 6-byte reading where the window still accepts it.
    bool matched = false, real48 = false;
    std::size_t values = n;
    if (layout.width == CaseWidth::Real48) {
        if (bytes.size() < 6) throw ReadBeyondEndOfFile();
        matched = real48 = isWindowsFirst(DecodeReal48(bytes.data()));
    } else {
        if (bytes.size() < 8) throw ReadBeyondEndOfFile();
        matched = isWindowsFirst(DecodeDouble(bytes.data()));
        if (!matched && layout.width == CaseWidth::DoubleOrOlderReal48) {
            matched = real48 = isWindowsFirst(DecodeReal48(bytes.data()));
            // Older 6-byte files hold either every value or only the first olderCount of them.
            if (real48 && layout.olderCount > 0 && static_cast<std::size_t>(layout.olderCount) < n &&
                bytes.size() < n * 6)
                values = static_cast<std::size_t>(layout.olderCount);
        }
    }
    if (!matched && layout.olderCodeCount > 0) {
        const std::size_t first = layout.width == CaseWidth::Real48 ? 6 : 8;
        if (bytes.size() >= first) {
            real48 = layout.width == CaseWidth::Real48;
            matched = (real48 ? DecodeReal48(bytes.data()) : DecodeDouble(bytes.data())) == layout.olderCode;
            if (matched) values = static_cast<std::size_t>(std::min(layout.olderCodeCount, layout.count()));
        }
    }
    if (!matched) {
        if (!layout.wrongCodeMessage.empty()) error(layout.wrongCodeMessage);
        afterWrongCaseFile();
        return false;
    }

    const std::size_t width = real48 ? 6 : 8;
    if (bytes.size() < values * width) throw ReadBeyondEndOfFile();
    // Bytes after the last value the window reads: not a file it wrote.
    const std::size_t longest = (values + tailMax) * width;
    if (bytes.size() > longest) {
        error(layout.wrongCodeMessage.empty() ? std::string(kCaseFileTooLong)
                                               : layout.wrongCodeMessage + ": " + kCaseFileTooLong);
        return false;
    }
    std::vector<double> read(values);
    for (std::size_t k = 0; k < values; ++k)
        read[k] = real48 ? DecodeReal48(bytes.data() + k * width) : DecodeDouble(bytes.data() + k * width);
    std::vector<double> tailFound;
    if (layout.tail) {
        // Whatever follows the fixed values is the tail; a value cut in half is a file cut short.
        const std::size_t rest = bytes.size() - values * width;
        if (rest % width != 0) throw ReadBeyondEndOfFile();
        tailFound.resize(rest / width);
        for (std::size_t k = 0; k < tailFound.size(); ++k) {
            const unsigned char* at = bytes.data() + (values + k) * width;
            tailFound[k] = real48 ? DecodeReal48(at) : DecodeDouble(at);
        }
        // Checked here too, so a file cut short is refused before even the unseen window is made.
        layout.tail->read(tailFound);
    }

    // Every value is in hand; the ones the window holds to rules are checked before anything changes.
    const std::size_t first = layout.hasCode() ? 1 : 0;
    for (std::size_t k = first; k < values; ++k) {
        const auto check = openedValueChecks_.find(layout.fields[k - first].control);
        if (check != openedValueChecks_.end() && !check->second.proper(read[k])) {
            error(check->second.message);
            return false;
        }
    }
    // A value no field can show (an infinity, not a number) is refused as typing it would be.
    for (const std::vector<double>* list : {&read, &tailFound})
        for (double v : *list)
            if (!std::isfinite(v)) throw RuntimeError("'" + ValueText(v) + "' is not a valid floating point value");

    // The values go first into a fresh window of the same class, out of sight: each field is left
    // there as a user leaves it after typing, so the window's own field checks run on it, and the
    // case is calculated. A value that does not fit its field, that a check refuses or that the
    // calculation refuses refuses the file with the window's own message; nothing here has changed.
    if (Registry::instance().find(className())) {
        UnseenServices unseen(services());
        const std::unique_ptr<Form> trial = CreateWindow(className(), unseen);
        auto* calc = dynamic_cast<CalculatorForm*>(trial.get());
        if (calc) {
            const auto firstError = [&]() -> const std::string* {
                for (const auto& m : unseen.messages)
                    if (m.kind == MessageKind::Error) return &m.text;
                return nullptr;
            };
            std::vector<std::string> textsBefore;
            for (const auto& c : calc->controls()) textsBefore.push_back(c->text);
            calc->guarded([&] {
                calc->applyCaseValues(read, real48, tailFound);
                calc->afterCaseFileOpened();
                calc->leaveOpenedFields(textsBefore);
            });
            if (const std::string* refused = firstError()) throw RuntimeError(*refused);
            calc->runCalculationAfterOpen();
            if (const std::string* refused = firstError()) throw RuntimeError(*refused);
        }
    }

    // Only now does the window change.
    applyCaseValues(read, real48, tailFound);
    lastCaseFile = path;
    afterCaseFileOpened();
    runCalculationAfterOpen();
    rememberCaseValues();
    return true;
}

void CalculatorForm::leaveOpenedFields(const std::vector<std::string>& textsBefore) {
    // The fields the layout names, then every other field whose text the case changed.
    std::vector<std::string> names;
    for (const CaseField& f : caseFile.fields)
        if (!f.control.empty()) names.push_back(f.control);
    for (const std::string& extra : caseFile.checkedControls) names.push_back(extra);
    for (std::size_t k = 0; k < controls().size() && k < textsBefore.size(); ++k)
        if (controls()[k]->text != textsBefore[k] &&
            std::find(names.begin(), names.end(), controls()[k]->name) == names.end())
            names.push_back(controls()[k]->name);
    for (const std::string& name : names) {
        Control* c = find(name);
        if (!c || (c->kind != ControlKind::Edit && c->kind != ControlKind::ComboBox)) continue;
        // A field the case leaves out of reach (an unknown the case solves for) is not typed in.
        // An empty field holds nothing typed (the one of two values a case leaves blank).
        if (!isUsable(*c) || c->readOnly || IsBlank(c->text)) continue;
        if (c->maxLength > 0 && CharacterCount(c->text) > static_cast<std::size_t>(c->maxLength)) {
            const std::string named = FieldName(namingControl(*c));
            const std::string field = named.empty() ? c->name : named;
            throw RuntimeError("This case holds '" + BriefText(c->text) + "' for the " + field + ", longer than the field allows (" +
                               std::to_string(c->maxLength) + " characters).");
        }
        placeFocus(c->name);
        c->edited = true;  // as typed: checks that look only at an edited field run too
        leave(c->name);
    }
}

void CalculatorForm::rememberCaseValues() {
    calculatedUnsaved_ = false;
    try {
        caseValues_ = gatherCaseValues();
    } catch (const std::exception&) {
        caseValues_.clear();  // a field that does not read as a number: nothing to compare with
    }
}

bool CalculatorForm::caseModified() {
    if (caseFile.fields.empty()) return false;  // nothing a case file could keep
    if (lastCaseFile.empty()) {
        // A case never saved: work once it was calculated or an input differs from the defaults.
        if (calculatedUnsaved_) return true;
        for (const auto& c : controls())
            if (c->money && c->edited) return true;
        return !defaultInputs_.empty() && inputSnapshot() != defaultInputs_;
    }
    if (caseValues_.empty()) return false;
    // An amount typed but not yet left is a change the kept amount does not show yet.
    for (const auto& c : controls())
        if (c->money && c->edited) return true;
    try {
        return gatherCaseValues() != caseValues_;
    } catch (const std::exception&) {
        return true;  // a field no longer holds a number: it was changed
    }
}

std::string CalculatorForm::title() const {
    if (lastCaseFile.empty()) return caption;
    std::string shown = caption;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown + " - " + std::filesystem::path(lastCaseFile).filename().string();
}

bool CalculatorForm::mayLoseCase() {
    if (!caseModified()) return true;
    const std::string path = lastCaseFile;
    std::string named = path.empty() ? caption : std::filesystem::path(path).filename().string();
    while (!named.empty() && named.back() == ' ') named.pop_back();
    switch (services().askSaveChanges("Save the changes to " + named + "?")) {
    case SaveChanges::Discard: return true;
    case SaveChanges::Cancel: return false;
    case SaveChanges::Save: break;
    }
    // A case is saved calculated, as the Save command saves it.
    if (!calculate()) return false;
    if (path.empty()) {
        SaveCaseFile();  // asks where; cancelled, the window stays
        return !lastCaseFile.empty() && !caseModified();
    }
    if (!guarded([&] { saveCaseFileAt(path); })) return false;
    services().caseFileUsed(path);
    return true;
}

void CalculatorForm::applyCaseValues(const std::vector<double>& read, bool real48,
                                     const std::vector<double>& tailFound) {
    // The tail is checked before any field changes; it goes in once the fixed values are in.
    const std::function<void()> openTail = caseFile.tail ? caseFile.tail->read(tailFound) : nullptr;
    const std::size_t first = caseFile.hasCode() ? 1 : 0;
    readingReal48_ = real48;
    try {
        for (std::size_t k = first; k < read.size(); ++k)
            if (const CaseField& f = caseFile.fields[k - first]; f.set) f.set(read[k]);
        if (openTail) openTail();
    } catch (...) {
        readingReal48_ = false;
        throw;
    }
    readingReal48_ = false;
    if (Control* label = find("monthlabel")) label->visible = false;
}

void CalculatorForm::runCalculationAfterOpen() {
    // The handler itself, as the window's own code calls it: no focus move, no field checks.
    if (hasHandler(calcButton + "Click")) fire(calcButton + "Click");
}

void CalculatorForm::OpenCaseFile() {
    FileDialog d;
    d.filter = caseFile.filter;
    d.defaultExt = caseFile.extension;
    d.initialName = caseFile.initialName.empty() ? "*." + caseFile.extension : caseFile.initialName;
    d.confirmOverwrite = false;
    const std::optional<std::string> path = services().chooseOpenFile(d);
    if (!path) return;
    // A case of another calculator goes to a window of its own calculator, where the host can do that.
    const std::string extension = std::filesystem::path(*path).extension().string();
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    if (!caseFile.extension.empty() && !same(extension, "." + caseFile.extension)) {
        if (const std::optional<std::string> owner = ClassForCaseFile(*path); owner && !same(*owner, className()))
            if (services().openCaseElsewhere(*path)) return;
    }
    OpenCaseFile(*path);
}

bool CalculatorForm::OpenCaseFile(const std::string& path) {
    if (!mayLoseCase()) return false;
    bool opened = false;
    guarded([&] { opened = openCaseFileAt(path); });
    if (opened) services().caseFileUsed(path);
    return opened;
}

// ---- save ----

std::vector<double> CalculatorForm::gatherCaseValues() {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(caseFile.count()));
    if (caseFile.hasCode()) values.push_back(caseFile.code);
    for (const CaseField& f : caseFile.fields) values.push_back(f.get ? f.get() : 0.0);
    if (caseFile.tail && caseFile.tail->get)
        for (double v : caseFile.tail->get()) values.push_back(v);
    return values;
}

void CalculatorForm::writeCaseFile(const std::string& path, const std::vector<double>& values) {
    // Encode first: a value the width cannot hold stops the save before any file exists.
    std::vector<unsigned char> bytes;
    const bool real48 = caseFile.width == CaseWidth::Real48;
    for (double v : values) {
        if (real48) {
            const auto b = EncodeReal48(v);
            bytes.insert(bytes.end(), b.begin(), b.end());
        } else {
            const auto b = EncodeDouble(v);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
    }

    std::string notice;
    try {
        notice = ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const UserFileError& e) {
        throw IoFault(e);
    }
    if (!notice.empty()) message(MessageKind::Warning, notice);
}

void CalculatorForm::saveCaseFileAt(const std::string& path) {
    std::vector<double> values = gatherCaseValues();
    writeCaseFile(path, values);
    lastCaseFile = path;
    caseValues_ = std::move(values);
    calculatedUnsaved_ = false;
}

namespace {
// A name a file can have, from the window's caption: the characters file systems refuse go.
std::string ProposedName(const std::string& caption, const std::string& extension) {
    std::string name;
    for (char ch : caption)
        if (std::string_view("/\\:*?\"<>|").find(ch) == std::string_view::npos) name += ch;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
    if (name.empty()) name = "case";
    return name + "." + extension;
}
}  // namespace

void CalculatorForm::SaveCaseFile() { saveCase(lastCaseFile.empty()); }

void CalculatorForm::SaveCaseFileAs() { saveCase(true); }

void CalculatorForm::saveCase(bool askForFile) {
    guarded([&] {
        const std::vector<double> values = gatherCaseValues();  // a conversion fault stops here
        if (!askForFile) {
            writeCaseFile(lastCaseFile, values);
            caseValues_ = values;
            calculatedUnsaved_ = false;
            services().caseFileUsed(lastCaseFile);
            return;
        }
        FileDialog d;
        d.filter = caseFile.saveFilter.empty() ? caseFile.filter : caseFile.saveFilter;
        d.defaultExt = caseFile.extension;
        if (!caseFile.saveInitialNameText.empty())
            d.initialName = caseFile.saveInitialNameText;
        else if (caseFile.saveInitialName)
            d.initialName = caseFile.initialName.empty() ? "*." + caseFile.extension : caseFile.initialName;
        d.confirmOverwrite = true;
        // The case's own file, else a name made from the window's caption.
        d.proposedName = lastCaseFile.empty() ? ProposedName(caption, caseFile.extension) : lastCaseFile;
        const std::optional<std::string> path = services().chooseSaveFile(d);
        if (!path) return;
        writeCaseFile(*path, values);
        lastCaseFile = *path;
        caseValues_ = values;
        calculatedUnsaved_ = false;
        services().caseFileUsed(*path);
    });
}

// ---- field helpers ----

void CalculatorForm::checkOpenedValue(std::string control, std::function<bool(double)> proper, std::string message) {
    openedValueChecks_[std::move(control)] = {std::move(proper), std::move(message)};
}

CaseField TextField(CalculatorForm& form, std::string name) {
    return {[&form, name] { return StrToFloat(form[name].text); },
            [&form, name](double v) { form.setText(name, form.caseValueText(v)); }, name};
}

CaseField FixedField(CalculatorForm& form, std::string name, int decimals) {
    return {[&form, name] { return StrToFloat(form[name].text); },
            [&form, name, decimals](double v) { form.setText(name, FormatFixed(v, decimals)); }, name};
}

namespace {
// A 6-byte real holds an amount only to 40 bits: 7,272,135.66 comes back as 7,272,135.660003662.
// Amounts are kept in cents, so the file's amount is the nearest cent.
double StoredAmount(const CalculatorForm& form, double v) {
    return form.readingOlderCaseFile() && std::fabs(v) < 1e15 ? Round(v, 2) : v;
}
}  // namespace

CaseField MoneyField(CalculatorForm& form, std::string name, int decimals) {
    return {[&form, name] { return form.amount(name); },
            [&form, name, decimals](double v) { form.setAmount(name, StoredAmount(form, v), decimals); }, name};
}

CaseField MoneyTextField(CalculatorForm& form, std::string name, int decimals) {
    return {[&form, name] { return MoneyTextValue(form[name].text); },
            [&form, name, decimals](double v) { form.setAmount(name, StoredAmount(form, v), decimals); }, name};
}

void RefuseStoredChoice(const std::string& what, double v) {
    throw RuntimeError("This case file holds " + FormatGeneral(v) + " as the " + what + ", which is none of its choices.");
}

CaseFileTail AppendedFields(std::vector<CaseField> fields) {
    CaseFileTail tail;
    tail.maxValues = static_cast<int>(fields.size());
    tail.get = [fields] {
        std::vector<double> values;
        for (const CaseField& f : fields) values.push_back(f.get ? f.get() : 0.0);
        return values;
    };
    tail.read = [fields](const std::vector<double>& found) -> std::function<void()> {
        return [fields, found] {
            for (std::size_t k = 0; k < found.size() && k < fields.size(); ++k)
                if (fields[k].set) fields[k].set(found[k]);
        };
    };
    return tail;
}

CaseField RadioField(CalculatorForm& form, std::vector<std::pair<std::string, int>> codes) {
    return {[&form, codes] {
                for (const auto& [button, code] : codes)
                    if (form[button].checked) return static_cast<double>(code);
                return 0.0;
            },
            [&form, codes](double v) {
                for (const auto& [button, code] : codes)
                    if (v == code) {
                        form.setChecked(button);
                        return;
                    }
                // 0 is what a group with no button checked saves.
                if (v == 0) return;
                const Control& first = form[codes.front().first];
                const Control* box = form.find(first.parent);
                const std::string what = box && box->kind == ControlKind::GroupBox && !FieldName(*box).empty()
                                             ? FieldName(*box)
                                             : "choice of " + FieldName(first);
                RefuseStoredChoice(what, v);
            }};
}

CaseField ItemField(CalculatorForm& form, std::string name, std::vector<std::pair<std::string, int>> codes) {
    return {[&form, name, codes] {
                const std::string& text = form[name].text;
                for (const auto& [item, code] : codes)
                    if (item == text) return static_cast<double>(code);
                return 0.0;
            },
            [&form, name, codes](double v) {
                const Control& c = form[name];
                for (const auto& [item, code] : codes) {
                    if (v != code) continue;
                    for (std::size_t k = 0; k < c.items.size(); ++k)
                        if (c.items[k] == item) form.setItemIndex(name, static_cast<int>(k));
                    return;
                }
                if (v != 0) RefuseStoredChoice(FieldName(c).empty() ? name : FieldName(c), v);
            },
            name};
}

CaseField WholeNumberField(CalculatorForm& form, std::string name) {
    return {[&form, name] {
                const std::string& text = form[name].text;
                return IsBlank(text) ? 0.0 : StrToFloat(text);
            },
            [&form, name](double v) { form.setText(name, FormatGeneral(v)); }, name};
}

CaseField CheckField(CalculatorForm& form, std::string name) {
    return {[&form, name] { return form[name].checked ? 1.0 : 2.0; },
            [&form, name](double v) { form.setChecked(name, v == 1); }};
}

CaseField DateField(CalculatorForm& form, std::string name) {
    return {[&form, name] { return DateSerial(form[name].date); },
            [&form, name](double v) {
                Control& c = form[name];
                Date d = DateFromSerial(v);
                if (d < c.minDate) d = c.minDate;
                if (c.date != d) {
                    c.date = d;
                    form.fire(name + "Change");
                }
            }};
}

CaseField UnusedCaseValue() {
    return {[] { return 0.0; }, [](double) {}};
}

CaseField ValueField(double& member) {
    return {[&member] { return member; }, [&member](double v) { member = v; }};
}

std::optional<std::string> ClassForCaseFile(const std::string& path) {
    auto sameText = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::vector<unsigned char> head;
    try {
        head = ReadHead(path, 8);
    } catch (const RuntimeError&) {
        // Unreadable: the extension alone decides.
    }

    std::vector<std::string> byExtension, byCode;
    for (const auto& wc : Registry::instance().all()) {
        const std::unique_ptr<Form> probe = wc.create();  // the layout only; not created
        const auto* calc = dynamic_cast<const CalculatorForm*>(probe.get());
        if (!calc || calc->caseFile.extension.empty()) continue;
        const CaseFileLayout& layout = calc->caseFile;
        if (sameText(layout.extension, extension)) byExtension.push_back(wc.className);
        const auto isFirst = [&](double v) { return layout.hasCode() ? v == layout.code : layout.acceptsFirst(v); };
        const bool asDouble = layout.width != CaseWidth::Real48 && head.size() >= 8 && isFirst(DecodeDouble(head.data()));
        const bool asReal48 = layout.width != CaseWidth::Double && head.size() >= 6 && isFirst(DecodeReal48(head.data()));
        if (asDouble || asReal48) byCode.push_back(wc.className);
    }
    for (const auto* found : {&byExtension, &byCode})
        if (found->size() == 1) return found->front();
    return std::nullopt;
}

}  // namespace arvale::form
