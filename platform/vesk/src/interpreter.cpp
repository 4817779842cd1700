// The command language: tokens, statements, variables, backquotes, flags.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host.h"
#include "vesk/marglist.h"
#include "vesk/mpxcommand.h"

namespace vesk {

namespace {

// Runs command text: it is cut into tokens, split into statements at semicolons, and each
// statement either sets a variable or calls a command. Host::Execute is the way in and makes a
// fresh Interpreter per text, so variables, the command table, the record and the nesting depth
// are shared through the Host. A backquoted token goes back through Host::Execute, and its result
// becomes arguments. Built-in commands have their flags checked against a spec before their
// handler runs, while procedures and commands made by a creator get the evaluated words as they
// are. RegisterBuiltins has to fill the table before those words can be found.
bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool WordEnd(char c) { return Space(c) || std::strchr(";\"`$(),={}", c) != nullptr; }

// Accepts an optional sign, digits with an optional point, and an optional exponent, and the whole
// text must be used up. So "5.", ".5" and "-1e3" are numbers, while ".", "1e" and "12a" are not
// and end up as words.
bool IsNumberText(const std::string& p) {
    size_t i = 0, n = p.size();
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    size_t lDigits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(p[i]))) ++i, ++lDigits;
    if (i < n && p[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(p[i]))) ++i, ++lDigits;
    }
    // Digits on either side of the point count, so a sign or a point alone fails here.
    if (lDigits == 0) return false;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
        size_t lExp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(p[i]))) ++i, ++lExp;
        if (lExp == 0) return false;
    }
    return i == n;
}

// Reads a string literal starting after its opening quote.
bool ReadString(const std::string& t, size_t& i, std::string& pOut, std::string* pError) {
    // On success i is left just past the closing quote, which both callers rely on to go on
    // scanning. pOut receives the text with its escapes resolved.
    while (i < t.size()) {
        char c = t[i++];
        if (c == '"') return true;
        if (c == '\n' || c == '\r') {
            if (pError) *pError = "line break inside a string literal";
            return false;
        }
        if (c == '\\') {
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // literal.
            if (i >= t.size()) break;
            char e = t[i++];
            switch (e) {
            case '"': pOut += '"'; break;
            case '\\': pOut += '\\'; break;
            case 'n': pOut += '\n'; break;
            case 't': pOut += '\t'; break;
            default:
                if (pError) *pError = std::string("unknown escape \\") + e + " in a string literal";
                return false;
            }
            continue;
        }
        pOut += c;
    }
    if (pError) *pError = "unterminated string literal";
    return false;
}

}  // namespace

bool Tokenize(const std::string& t, std::vector<Token>& pTokens, std::string* pError) {
    std::vector<size_t> lOffsets;
    return detail::TokenizeWithOffsets(t, pTokens, lOffsets, pError);
}

namespace detail {

// pOffsets runs parallel to pTokens and holds where each token starts in t, its quote, backquote
// or '$' included. Run uses it to cut the source text of a single statement. After a false return
// both lists may hold the tokens read so far.
bool TokenizeWithOffsets(const std::string& t, std::vector<Token>& pTokens, std::vector<size_t>& pOffsets, std::string* pError) {
    pTokens.clear();
    pOffsets.clear();
    size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        if (Space(c)) {
            ++i;
            continue;
        }
        size_t lStart = i;
        Token lToken;
        if (c == ';') {
            lToken.type = Token::kSemicolon;
            lToken.text = ";";
            ++i;
        } else if (c == '(' || c == ')' || c == ',' || c == '=') {
            lToken.type = c == '(' ? Token::kOpen : c == ')' ? Token::kClose : c == ',' ? Token::kComma : Token::kAssign;
            lToken.text = std::string(1, c);
            ++i;
        } else if (c == '{' || c == '}') {
            if (pError) *pError = std::string("unexpected '") + c + "'";
            return false;
        } else if (c == '"') {
            ++i;
            lToken.type = Token::kString;
            if (!ReadString(t, i, lToken.text, pError)) return false;
        } else if (c == '`') {
            ++i;
            lToken.type = Token::kBackquote;
            // The inside is kept as raw source, quotes and escapes included, because Execute
            // tokenizes it again when the statement is evaluated.
            size_t lInner = i;
            bool lClosed = false;
            while (i < t.size()) {
                if (t[i] == '`') {
                    lClosed = true;
                    break;
                }
                // Strings are stepped over whole, so a backquote inside quotes does not end the
                // command. Their text is dropped here, but a malformed literal already fails the
                // outer text.
                if (t[i] == '"') {
                    ++i;
                    std::string lIgnored;
                    if (!ReadString(t, i, lIgnored, pError)) return false;
                    continue;
                }
                ++i;
            }
            if (!lClosed) {
                if (pError) *pError = "unterminated backquote";
                return false;
            }
            lToken.text = t.substr(lInner, i - lInner);
            ++i;
        } else if (c == '$') {
            ++i;
            size_t lName = i;
            while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
            // A name may hold digits but not start with one: "$v1" is a variable, "$1" is an
            // error.
            if (i == lName || std::isdigit(static_cast<unsigned char>(t[lName]))) {
                if (pError) *pError = "'$' without a variable name";
                return false;
            }
            lToken.type = Token::kVariable;
            lToken.text = t.substr(lName, i - lName);
        } else {
            while (i < t.size() && !WordEnd(t[i])) ++i;
            lToken.text = t.substr(lStart, i - lStart);
            // A minus sign followed by a letter makes a flag, so "-tx" is a flag, "-1" and "-.5"
            // are numbers, and "-" alone is a word.
            if (lToken.text.size() > 1 && lToken.text[0] == '-' && std::isalpha(static_cast<unsigned char>(lToken.text[1])))
                lToken.type = Token::kFlag;
            else if (IsNumberText(lToken.text))
                lToken.type = Token::kNumber;
            else
                lToken.type = Token::kWord;
        }
        pTokens.push_back(lToken);
        pOffsets.push_back(lStart);
    }
    return true;
}

// Returns false when the value cannot be read as a boolean, leaving pOut alone. The words are
// matched in lower case as spelled here, and a quoted "1" is a string and is refused, while the
// number 1 is true.
bool ToBool(const Value& v, bool& pOut) {
    if (v.type == Value::kInt) {
        pOut = v.i != 0;
        return true;
    }
    if (v.type == Value::kDouble) {
        pOut = v.d != 0.0;
        return true;
    }
    if (v.type != Value::kString) return false;
    if (v.s == "true" || v.s == "on" || v.s == "yes") {
        pOut = true;
        return true;
    }
    if (v.s == "false" || v.s == "off" || v.s == "no") {
        pOut = false;
        return true;
    }
    return false;
}

// Doubles are refused rather than rounded. Since NumberValue makes "2.0" and whole numbers outside
// 32 bits doubles, these fail as well.
bool ToInt(const Value& v, int64_t& pOut) {
    if (v.type == Value::kInt) {
        pOut = v.i;
        return true;
    }
    return false;
}

const ParsedFlag* Invocation::Get(const char* pLongName) const {
    // Flags are compared by the long name in their spec, so a handler finds a flag whether its
    // long or short form was typed. With repeated flags the first one wins; All returns every one
    // in the order typed.
    for (const ParsedFlag& f : flags)
        if (std::strcmp(f.spec->longName, pLongName) == 0) return &f;
    return nullptr;
}

std::vector<const ParsedFlag*> Invocation::All(const char* pLongName) const {
    // The pointers lead into flags and hold only as long as that vector is not changed.
    std::vector<const ParsedFlag*> lOut;
    for (const ParsedFlag& f : flags)
        if (std::strcmp(f.spec->longName, pLongName) == 0) lOut.push_back(&f);
    return lOut;
}

namespace {

// flag is set for a bare word such as -x, not for a quoted "-x" or one that comes from a variable.
// That lets text starting with a minus sign pass as plain data.
struct Arg {
    Value value;
    bool flag = false;
};

Value NumberValue(const std::string& pText) {
    Value v;
    // Text with a point or an exponent is a double even when its value is whole: "3" is an
    // integer, "3.0" is not.
    bool lIntegral = pText.find_first_of(".eE") == std::string::npos;
    if (lIntegral) {
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // spoil the test below.
        errno = 0;
        long long lValue = std::strtoll(pText.c_str(), nullptr, 10);
        // Integers are held to 32 bits: 2147483647 stays one, 2147483648 falls through and becomes
        // a double.
        if (errno == 0 && lValue >= -2147483648LL && lValue <= 2147483647LL) {
            v = Value::Int(lValue);
            // The typed text is kept beside the number, so a command that wants a string gets
            // "007" and not "7".
            v.s = pText;
            return v;
        }
    }
    v = Value::Double(std::strtod(pText.c_str(), nullptr));
    v.s = pText;
    return v;
}

void Expand(const Value& v, std::vector<Arg>& pArgs) {
    // An array turns into one argument per element, so a variable holding three doubles can fill a
    // flag that takes three numbers. An empty array adds no argument at all.
    Arg a;
    switch (v.type) {
    case Value::kStringArray:
        for (const std::string& s : v.sa) {
            a.value = Value::String(s);
            pArgs.push_back(a);
        }
        return;
    case Value::kIntArray:
        for (int i : v.ia) {
            a.value = Value::Int(i);
            pArgs.push_back(a);
        }
        return;
    case Value::kDoubleArray:
        for (double d : v.da) {
            a.value = Value::Double(d);
            pArgs.push_back(a);
        }
        return;
    default: a.value = v; pArgs.push_back(a);
    }
}

class Interpreter {
public:
    explicit Interpreter(Host& pHost) : mHost(pHost) {}

    MStatus Run(const std::string& pText, Value& pResult, bool pDisplay) {
        std::vector<Token> lTokens;
        std::vector<size_t> lOffsets;
        std::string lError;
        if (!TokenizeWithOffsets(pText, lTokens, lOffsets, &lError)) {
            // With a bad token nothing runs, and the whole text is recorded as one failed command.
            mHost.RecordText(RecordEntry::kCommand, pText, MStatus::kFailure);
            mHost.Error("Syntax error: " + lError + ": " + pText);
            return MStatus(MStatus::kFailure, "Syntax error: " + lError);
        }
        if (pDisplay) mHost.RecordText(RecordEntry::kOutput, pText);
        // The whole text is checked before any of it runs; then statements
        // run in order, and the first that fails ends the text.
        size_t lStart = 0;
        std::vector<std::pair<size_t, size_t>> lStatements;
        // k goes one past the last token so that a final statement without a semicolon is closed
        // too. Empty statements, as in ";;", are dropped.
        for (size_t k = 0; k <= lTokens.size(); ++k)
            if (k == lTokens.size() || lTokens[k].type == Token::kSemicolon) {
                if (k > lStart) lStatements.emplace_back(lStart, k);
                lStart = k + 1;
            }
        // Each statement that succeeds overwrites this, so the caller sees the result of the last
        // one.
        pResult = Value();
        for (const auto& lRange : lStatements) {
            // The statement's text runs from its first token to its semicolon, or to the end of
            // the text. In "a 1 ; b" the offsets are 0, 2, 4 and 6, so the first statement is cut
            // as "a 1 " and trimmed to "a 1".
            size_t lFrom = lOffsets[lRange.first];
            size_t lTo = lRange.second < lTokens.size() ? lOffsets[lRange.second] : pText.size();
            std::string lText = pText.substr(lFrom, lTo - lFrom);
            while (!lText.empty() && Space(lText.back())) lText.pop_back();
            std::vector<Token> lPart(lTokens.begin() + static_cast<std::ptrdiff_t>(lRange.first),
                                     lTokens.begin() + static_cast<std::ptrdiff_t>(lRange.second));
            MStatus lStatus = Statement(lPart, lText, pResult);
            if (!lStatus) return lStatus;
        }
        return MStatus::kSuccess;
    }

private:
    // Records the statement and its failure in one step, so it suits errors found before Command
    // has made its own entry. Used after that, it would list the statement twice.
    MStatus Fail(const std::string& pText, const std::string& pMessage, MStatus::MStatusCode pCode = MStatus::kFailure) {
        mHost.RecordText(RecordEntry::kCommand, pText, pCode);
        mHost.Error(pMessage);
        return MStatus(pCode, pMessage);
    }

    // Turns one token into zero or more arguments appended to pArgs. On false, pError says why and
    // the statement must not go on.
    bool Evaluate(const Token& pToken, std::vector<Arg>& pArgs, std::string& pError) {
        Arg a;
        switch (pToken.type) {
        case Token::kWord: a.value = Value::String(pToken.text); pArgs.push_back(a); return true;
        case Token::kFlag:
            a.value = Value::String(pToken.text);
            a.flag = true;
            pArgs.push_back(a);
            return true;
        case Token::kNumber: a.value = NumberValue(pToken.text); pArgs.push_back(a); return true;
        case Token::kString:
            a.value = Value::String(pToken.text);
            // Marks text that was written in quotes, so it can still be told from a bare word
            // later on.
            a.value.literal = true;
            pArgs.push_back(a);
            return true;
        case Token::kVariable: {
            auto lIt = mHost.variables.find(pToken.text);
            if (lIt == mHost.variables.end()) {
                pError = "undefined variable $" + pToken.text;
                return false;
            }
            Expand(lIt->second, pArgs);
            return true;
        }
        case Token::kBackquote: {
            Value lInner;
            // Going through the host counts this against the nesting limit and gives the inner
            // text a run of its own. It runs while the arguments are being gathered, before the
            // outer command is looked up.
            MStatus lStatus = mHost.Execute(pToken.text, lInner, false);
            if (!lStatus) {
                pError = "backquoted command failed: " + pToken.text;
                return false;
            }
            if (lInner.type == Value::kNone) {
                pError = "backquoted command gives no result: " + pToken.text;
                return false;
            }
            Expand(lInner, pArgs);
            return true;
        }
        // Parentheses, commas and '=' carry no value, so they end up here when they stand where an
        // argument belongs.
        default: pError = "unexpected '" + pToken.text + "'"; return false;
        }
    }

    MStatus Statement(const std::vector<Token>& t, const std::string& pText, Value& pResult) {
        // Assignments and declarations keep variables across calls.
        size_t lAssignAt = 0;
        bool lAssign = false;
        Value::Type lDeclared = Value::kNone;
        // Three forms are taken: $x = value, int $x, and int $x = value. lAssignAt is the index of
        // the variable, 0 without a type word and 1 with one.
        if (t.size() >= 2 && t[0].type == Token::kVariable && t[1].type == Token::kAssign) {
            lAssign = true;
            lAssignAt = 0;
        } else if (t.size() >= 2 && t[0].type == Token::kWord && t[1].type == Token::kVariable &&
                   (t[0].text == "string" || t[0].text == "int" || t[0].text == "float")) {
            lDeclared = t[0].text == "string" ? Value::kString : t[0].text == "int" ? Value::kInt : Value::kDouble;
            lAssignAt = 1;
            lAssign = t.size() == 2 || t[2].type == Token::kAssign;
            if (!lAssign) return Fail(pText, "Syntax error: " + pText);
        }
        if (lAssign) {
            const std::string& lName = t[lAssignAt].text;
            Value lValue;
            if (t.size() == lAssignAt + 1) {
                // A declaration without a value still stores one, so declaring an existing
                // variable again replaces what it held.
                lValue.type = lDeclared;
            } else {
                // Exactly one token may follow '='; there are no expressions.
                if (t.size() != lAssignAt + 3) return Fail(pText, "Syntax error: one value expected: " + pText);
                const Token& lSource = t[lAssignAt + 2];
                if (lSource.type == Token::kBackquote) {
                    // Arrays from a backquote stay arrays in a variable.
                    if (!mHost.Execute(lSource.text, lValue, false) || lValue.type == Value::kNone)
                        return Fail(pText, "Error: backquoted command failed or gave no result: " + pText);
                } else {
                    std::vector<Arg> lArgs;
                    std::string lError;
                    // A variable on the right is expanded like an argument, so one holding several
                    // elements is refused here. A bare flag word is refused as well.
                    if (!Evaluate(lSource, lArgs, lError) || lArgs.size() != 1 || lArgs[0].flag) {
                        if (lError.empty()) lError = "one value expected";
                        return Fail(pText, "Error: " + lError + ": " + pText);
                    }
                    lValue = lArgs[0].value;
                }
                if (lDeclared == Value::kInt || lDeclared == Value::kDouble) {
                    if (!lValue.IsNumber()) return Fail(pText, "Error: a number is expected: " + pText);
                    // Conversion to int cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
                    // Without a type word the value is stored as it came, so a variable can change
                    // type from one assignment to the next.
                    lValue = lDeclared == Value::kInt ? Value::Int(static_cast<int64_t>(lValue.Number())) : Value::Double(lValue.Number());
                } else if (lDeclared == Value::kString) {
                    lValue = Value::String(lValue.Text());
                }
            }
            mHost.variables[lName] = lValue;
            mHost.RecordText(RecordEntry::kCommand, pText, 0);
            pResult = lValue;
            return MStatus::kSuccess;
        }
        // The command must be a bare word; a quoted name, a number or a flag in first place is an
        // error.
        if (t.empty() || t[0].type != Token::kWord) return Fail(pText, "Syntax error: a command is expected: " + pText);
        std::vector<Arg> lArgs;
        std::string lError;
        if (t.size() >= 2 && t[1].type == Token::kOpen) {
            // word(a, b): a call with positional arguments.
            if (t.back().type != Token::kClose) return Fail(pText, "Syntax error: ')' expected: " + pText);
            // Tells whether a value or a comma is due next, which catches "f(a b)", "f(,a)" and
            // "f(a,,b)".
            bool lWantValue = true;
            // Starts after the word and the opening parenthesis and stops before the closing one,
            // which was checked above.
            for (size_t k = 2; k + 1 < t.size(); ++k) {
                if (t[k].type == Token::kComma) {
                    if (lWantValue) return Fail(pText, "Syntax error: value expected: " + pText);
                    lWantValue = true;
                    continue;
                }
                if (!lWantValue) return Fail(pText, "Syntax error: ',' expected: " + pText);
                if (!Evaluate(t[k], lArgs, lError)) return Fail(pText, "Error: " + lError);
                lWantValue = false;
            }
            // A value still due at the end means a trailing comma, as in "f(a,)". The call "f()"
            // has exactly three tokens and is let through.
            if (lWantValue && t.size() > 3) return Fail(pText, "Syntax error: value expected: " + pText);
        } else {
            for (size_t k = 1; k < t.size(); ++k)
                if (!Evaluate(t[k], lArgs, lError)) return Fail(pText, "Error: " + lError);
        }
        return Command(t[0].text, lArgs, pText, pResult);
    }

    MStatus Command(const std::string& pWord, std::vector<Arg>& pArgs, const std::string& pText, Value& pResult) {
        auto lIt = mHost.commands.find(pWord);
        // Counted before the lookup is judged, so unknown words show up in the counts too.
        ++mHost.commandCounts[pWord];
        ++mHost.totalCommands;
        if (lIt == mHost.commands.end()) return Fail(pText, "Cannot find procedure \"" + pWord + "\".");
        // Recorded before the command runs, so its entry stands ahead of those its handler adds.
        // The status starts as 0 and is corrected through SetStatus once the outcome is known.
        size_t lEntry = mHost.RecordText(RecordEntry::kCommand, pText, 0);
        CommandRecordInfo lInfo;
        lInfo.word = pWord;
        MStatus::MStatusCode lFaultCode;
        // A pending fault replaces the run: the handler is not called, and the fault's code is
        // recorded and returned as if the command had failed.
        if (mHost.TakeFault(pWord, lFaultCode)) {
            // The largest size_t means that no entry was made, and must not be used as an index.
            // The info is filed under the entry's text, so running the same text again replaces
            // it.
            if (lEntry != static_cast<size_t>(-1)) mHost.commandInfo[mHost.record[lEntry].text] = lInfo;
            mHost.SetStatus(lEntry, lFaultCode);
            mHost.Error("injected fault in " + pWord);
            return MStatus(lFaultCode, "injected fault in " + pWord);
        }
        MStatus lStatus;
        Value lResult;
        const CommandEntry& lCommand = lIt->second;
        if (lCommand.kind == CommandEntry::kBuiltin) {
            Invocation lCall;
            lCall.word = pWord;
            lStatus = ParseFlags(*lCommand.spec, pArgs, lCall, lInfo);
            if (lStatus) {
                lStatus = lCommand.spec->handler(lCall, lResult);
                // A handler that fails without filling in error adds no message here, but its
                // status is still returned.
                if (!lStatus && !lCall.error.empty()) mHost.Error(pWord + ": " + lCall.error);
            } else {
                mHost.Error(pWord + ": " + lCall.error);
            }
        } else if (lCommand.kind == CommandEntry::kProcedure) {
            // A script procedure gets its words as the interpreter evaluated
            // them and answers a string array.
            std::vector<std::string> lWords;
            // Flags are not parsed for procedures; a word like -x arrives as text with its minus
            // sign.
            for (const Arg& a : pArgs) lWords.push_back(a.value.type == Value::kString ? a.value.s : a.value.Text());
            lResult.type = Value::kStringArray;
            lResult.sa = lCommand.procedure(lWords, lCommand.procedureData);
        } else {
            MArgList lList;
            for (const Arg& a : pArgs) {
                // Arguments that are not flags are entered as empty strings and swept out after
                // the loop, leaving the flags as typed, in order.
                lInfo.flags.push_back(a.flag ? a.value.s : std::string());
                // Numbers travel as the text that was typed when there is one, so 1.50 is not
                // reformatted. Values from arrays or computed ones have none and use Text().
                lList.addArg(a.value.type == Value::kString ? MString(a.value.s) : MString(a.value.s.empty() ? a.value.Text() : a.value.s),
                             a.value.IsNumber() ? MArgList::kNumber : MArgList::kText);
            }
            lInfo.flags.erase(std::remove(lInfo.flags.begin(), lInfo.flags.end(), std::string()), lInfo.flags.end());
            // The creator hands over ownership, and the instance is deleted at the end of this
            // branch.
            std::unique_ptr<MPxCommand> lInstance(static_cast<MPxCommand*>(lCommand.creator ? lCommand.creator() : nullptr));
            if (!lInstance) {
                lStatus = MStatus(MStatus::kFailure, "the creator of " + pWord + " made nothing");
                mHost.Error(pWord + ": the creator made no command");
            } else {
                // A stack is needed because doIt may run further commands, each with its own
                // result. The push and the pop must stay paired around the call, since the pointer
                // leads to a local variable.
                mHost.resultStack.push_back(&lResult);
                lStatus = lInstance->doIt(lList);
                mHost.resultStack.pop_back();
            }
        }
        if (lEntry != static_cast<size_t>(-1)) mHost.commandInfo[mHost.record[lEntry].text] = lInfo;
        mHost.SetStatus(lEntry, lStatus.statusCode());
        // A failed command leaves pResult as it was.
        if (!lStatus) return lStatus;
        auto lLength = mHost.nextResultLength.find(pWord);
        // The request stays pending until this command succeeds with a number array, and is then
        // used up. With length 2, {1, 2, 3} becomes {1, 2}; with length 5 it becomes {1, 2, 3, 0,
        // 0}.
        if (lLength != mHost.nextResultLength.end() && (lResult.type == Value::kDoubleArray || lResult.type == Value::kIntArray)) {
            if (lResult.type == Value::kDoubleArray)
                lResult.da.resize(lLength->second, 0.0);
            else
                lResult.ia.resize(lLength->second, 0);
            mHost.RecordText(RecordEntry::kFault, "injected result length " + std::to_string(lLength->second) + " for " + pWord);
            // Erased last, because the record line above still reads the length through this
            // iterator.
            mHost.nextResultLength.erase(lLength);
        }
        pResult = lResult;
        return lStatus;
    }

    // Sorts arguments into positional values and typed flags, which may be mixed in any order. A
    // problem ends the parse at once, before the handler has run.
    MStatus ParseFlags(const CommandSpec& pSpec, const std::vector<Arg>& pArgs, Invocation& pCall, CommandRecordInfo& pInfo) {
        for (size_t k = 0; k < pArgs.size(); ++k) {
            const Arg& a = pArgs[k];
            if (!a.flag) {
                pCall.positional.push_back(a.value);
                continue;
            }
            std::string lName = a.value.s.substr(1);
            // Without queryMode these names are looked up like other flags. Position matters:
            // flags after -query take no arguments, while those before it still need theirs.
            if (pSpec.queryMode && (lName == "q" || lName == "query")) {
                pCall.query = true;
                pInfo.flags.push_back("-query");
                continue;
            }
            if (pSpec.queryMode && (lName == "e" || lName == "edit")) {
                pCall.edit = true;
                pInfo.flags.push_back("-edit");
                continue;
            }
            const FlagSpec* lSpec = nullptr;
            for (const FlagSpec& f : pSpec.flags)
                if (lName == f.longName || lName == f.shortName) lSpec = &f;
            if (!lSpec) return pCall.Fail(MStatus::kInvalidParameter, "Invalid flag '" + a.value.s + "'");
            // Checked by long name, so giving the long form and the short form of one flag counts
            // as a repeat.
            if (!lSpec->multi && pCall.Has(lSpec->longName)) return pCall.Fail(MStatus::kInvalidParameter, "Flag '" + a.value.s + "' used more than once");
            pInfo.flags.push_back(std::string("-") + lSpec->longName);
            ParsedFlag lFlag;
            lFlag.spec = lSpec;
            // args has one letter per argument, so "dd" asks for two numbers. In query mode
            // nothing is consumed, and a value after the flag becomes positional.
            size_t lArity = pCall.query ? 0 : std::strlen(lSpec->args);
            for (size_t j = 0; j < lArity; ++j) {
                // A flag word cannot serve as an argument, so a missing value is noticed instead
                // of swallowing the next flag. A quoted "-x" is accepted.
                if (k + 1 >= pArgs.size() || pArgs[k + 1].flag)
                    return pCall.Fail(MStatus::kInvalidParameter, "Flag '" + a.value.s + "' needs " + std::to_string(lArity) + " argument(s)");
                // Moves k past the argument so the outer loop does not see it again; a still
                // refers to the flag itself.
                const Value& v = pArgs[++k].value;
                Value lTyped;
                switch (lSpec->args[j]) {
                case 'i': {
                    int64_t lInt;
                    if (!ToInt(v, lInt)) return pCall.Fail(MStatus::kInvalidParameter, "Flag '" + a.value.s + "' takes an integer, not '" + v.Text() + "'");
                    lTyped = Value::Int(lInt);
                    break;
                }
                case 'd':
                    // Integers are welcome here and widened, unlike 'i', which refuses doubles.
                    if (!v.IsNumber()) return pCall.Fail(MStatus::kInvalidParameter, "Flag '" + a.value.s + "' takes a number, not '" + v.Text() + "'");
                    lTyped = Value::Double(v.Number());
                    break;
                case 'b': {
                    bool lBool;
                    if (!ToBool(v, lBool)) return pCall.Fail(MStatus::kInvalidParameter, "Flag '" + a.value.s + "' takes a boolean, not '" + v.Text() + "'");
                    // Booleans are stored as the integers 1 and 0, whichever spelling was used.
                    lTyped = Value::Int(lBool ? 1 : 0);
                    break;
                }
                // Any other letter means a string. A number is taken as it was typed, so a node
                // name like 007 keeps its zeros; arrays are refused.
                default:
                    if (v.type != Value::kString && !v.IsNumber())
                        return pCall.Fail(MStatus::kInvalidParameter, "Flag '" + a.value.s + "' takes a string");
                    lTyped = Value::String(v.type == Value::kString ? v.s : (v.s.empty() ? v.Text() : v.s));
                }
                lFlag.args.push_back(lTyped);
            }
            pCall.flags.push_back(lFlag);
        }
        int lCount = static_cast<int>(pCall.positional.size());
        // Checked last, when values not claimed by a flag are known. A negative maximum means no
        // upper limit.
        if (lCount < pSpec.minPositional || (pSpec.maxPositional >= 0 && lCount > pSpec.maxPositional))
            return pCall.Fail(MStatus::kInvalidParameter, "Wrong number of arguments (" + std::to_string(lCount) + ")");
        return MStatus::kSuccess;
    }

    Host& mHost;
};

// Serves as a tripwire: text that should have stayed quoted data runs this word as a command, and
// the test is marked as failed. The spec below allows any number of positional values, so their
// count cannot keep it from running.
MStatus Canary(Invocation&, Value&) {
    Host& lHost = H();
    ++lHost.canaryRuns;
    lHost.RecordText(RecordEntry::kCanary, "VYNCANARY ran");
    lHost.FailTest("the canary procedure VYNCANARY ran: a text reached the interpreter unquoted");
    return MStatus::kSuccess;
}

MStatus Print(Invocation& pCall, Value&) {
    // Reading the first value is sound because the spec asks for exactly one, which ParseFlags has
    // checked. An array variable with three elements is therefore refused.
    H().RecordText(RecordEntry::kOutput, pCall.positional[0].Text());
    return MStatus::kSuccess;
}

const CommandSpec kCanarySpec{"VYNCANARY", {}, false, 0, -1, Canary};
const CommandSpec kPrintSpec{"print", {}, false, 1, 1, Print};

}  // namespace

MStatus Host::Execute(const std::string& pText, Value& pResult, bool pDisplay) {
    // Each text run from inside another adds a level: 64 may be active at once and the next is
    // refused. This ends a command that keeps calling itself before the stack runs out.
    if (depth >= 64) {
        Error("commands nested too deeply: " + pText);
        return MStatus(MStatus::kFailure, "commands nested too deeply");
    }
    ++depth;
    Interpreter lInterpreter(*this);
    MStatus lStatus = lInterpreter.Run(pText, pResult, pDisplay);
    // Every way out of Run returns to this point, so the count is restored for failed texts as
    // well.
    --depth;
    return lStatus;
}

void Host::RegisterBuiltins() {
    for (const CommandSpec* lSpec : {&kCanarySpec, &kPrintSpec}) {
        CommandEntry lEntry;
        // The table keeps the address and not a copy, so a spec must outlive the host's use of it;
        // these two have static storage.
        lEntry.spec = lSpec;
        commands[lSpec->word] = lEntry;
    }
    AddSceneCommands(*this);
    AddUiCommands(*this);
    AddShadingCommands(*this);
    AddSlice2Commands(*this);
    AddQueryCommands(*this);
    AddSlice3Commands(*this);
    AddProcedureCommands(*this);
}

}  // namespace detail
}  // namespace vesk
