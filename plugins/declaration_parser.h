// Method and event declarations of plug-ins, such as
// "Add(n As Integer, ByRef total As Double) As Boolean": scanned with the
// language's tokenizer and checked against the declaration grammar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "object/class_record.h"

namespace rt::plugins {

struct ParsedDeclaration {
    std::string name;
    // From the declaration's start to the end of the last parameter's type;
    // empty without parameters.
    std::string parameterText;
    const void* resultType = nullptr;  // TypeDescriptor, ClassRecord or null for none
    std::string resultTypeName;
    // Zero-filled records: the type at offset 4, the by-reference byte at 8.
    std::vector<ParameterRecord> parameters;
};

inline bool parameterIsByRef(const ParameterRecord& p) { return (p.reserved[0] & 0xFF) != 0; }

enum class DeclarationResult { Valid, BadFormat, BadReturnType };

using ClassByName = ClassRecord* (*)(std::string_view name);

// Parses one declaration; names of types that are not built in are looked up
// with findClass.
DeclarationResult parseDeclaration(std::string_view text, ClassByName findClass, ParsedDeclaration& out);

// The text a rejected declaration is reported with.
std::string declarationDiagnostic(DeclarationResult result, std::string_view text);

// The tokenizer's keyword table (57 entries), for tests of its spelling.
bool isDeclarationKeyword(std::string_view word);

}  // namespace rt::plugins
