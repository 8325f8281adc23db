// Declarations of plug-in methods and events: the tokenizer, the keyword
// table and the grammar, with types that are built in or found as classes.
#include <gtest/gtest.h>

#include <string>

#include "object/class_registry.h"
#include "object/memory.h"
#include "object/type_descriptors.h"
#include "plugins/declaration_parser.h"

namespace {

using rt::plugins::DeclarationResult;
using rt::plugins::parseDeclaration;
using rt::plugins::ParsedDeclaration;

// Parser callback that resolves class-typed parameters and results, such as FolderItem, through
// the built-in class list.
ClassRecord* findBuiltIn(std::string_view name) { return rt::findClassByName(name); }

struct PluginDeclarationTest : ::testing::Test {
    // The lock is set up once per process through the static, while the built-in classes are built
    // each time the suite starts.
    static void SetUpTestSuite() {
        static bool ready = (rt::initGlobalLock(), true);
        (void)ready;
        rt::buildBuiltInClasses();
    }
};

TEST_F(PluginDeclarationTest, ValidDeclarationsGiveNameParametersAndResult) {
    struct Case {
        const char* text;
        const char* name;
        // Expected parameter text: the declaration up to, but not including, its closing
        // parenthesis, with leading whitespace kept; it is empty when there are no parameters,
        // including for "Foo()".
        const char* parameterText;
        std::vector<std::pair<const void*, bool>> parameters;  // type, by reference
        // Null when the declaration has no As clause for a result.
        const void* result;
    };
    // A class type is matched to the same ClassRecord pointer whatever its case, so "folderitem"
    // yields this record.
    ClassRecord* folderItem = rt::findClassByName("FolderItem");
    // The cases show that ByRef and Var pass by reference while Const and ByVal do not, that
    // keywords and type names ignore case, that ', // and Rem end the declaration, that text after
    // the return type is ignored, and that names may start with _ or ~.
    const Case cases[] = {
        {"Foo(x As Integer, ByRef s As String) As Boolean", "Foo", "Foo(x As Integer, ByRef s As String",
         {{&rt::kIntegerType, false}, {&rt::kStringType, true}}, &rt::kBooleanType},
        {"Foo", "Foo", "", {}, nullptr},
        {"Foo(Var n As Double)", "Foo", "Foo(Var n As Double", {{&rt::kDoubleType, true}}, nullptr},
        {"Foo(Const n As single, ByVal c As COLOR)", "Foo", "Foo(Const n As single, ByVal c As COLOR",
         {{&rt::kSingleType, false}, {&rt::kColorType, false}}, nullptr},
        {"\tOpen ( f  As folderitem )  as FolderItem", "Open", "\tOpen ( f  As folderitem", {{folderItem, false}},
         folderItem},
        {"Foo() As Integer", "Foo", "", {}, &rt::kIntegerType},
        {"_x9 ' a comment (", "_x9", "", {}, nullptr},
        {"Foo(a As Integer) // comment", "Foo", "Foo(a As Integer", {{&rt::kIntegerType, false}}, nullptr},
        {"Foo Rem anything", "Foo", "", {}, nullptr},
        {"~Bar As String 123 junk", "~Bar", "", {}, &rt::kStringType},
    };
    for (const Case& c : cases) {
        ParsedDeclaration d;
        // ASSERT stops at the first rejected case, because the checks below would otherwise read
        // an unfilled declaration.
        ASSERT_EQ(parseDeclaration(c.text, &findBuiltIn, d), DeclarationResult::Valid) << c.text;
        EXPECT_EQ(d.name, c.name) << c.text;
        EXPECT_EQ(d.parameterText, c.parameterText) << c.text;
        EXPECT_EQ(d.resultType, c.result) << c.text;
        ASSERT_EQ(d.parameters.size(), c.parameters.size()) << c.text;
        for (size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_EQ(d.parameters[i].type, c.parameters[i].first) << c.text << " #" << i;
            // The by-reference flag is read through parameterIsByRef rather than through a field
            // of the parameter.
            EXPECT_EQ(rt::plugins::parameterIsByRef(d.parameters[i]), c.parameters[i].second) << c.text << " #" << i;
            EXPECT_EQ(d.parameters[i].name, nullptr);  // the parameter name is not kept
        }
    }
}

// An untyped parameter, an unknown class type, a keyword or digit-led name, an unbalanced or
// misplaced comma, and empty or comment-only text are all BadFormat; only an unknown return type,
// such as Long or Array, is BadReturnType.
TEST_F(PluginDeclarationTest, DeclarationsOutsideTheGrammarAreRejected) {
    const struct {
        const char* text;
        DeclarationResult result;
    } cases[] = {
        {"Foo(x)", DeclarationResult::BadFormat},
        {"Foo(x As Widget)", DeclarationResult::BadFormat},
        {"Foo() As Long", DeclarationResult::BadReturnType},
        {"Foo As Array", DeclarationResult::BadReturnType},
        {"Foo(Color As Integer)", DeclarationResult::BadFormat},  // a keyword is never a name
        {"Foo(step As Integer)", DeclarationResult::BadFormat},
        {"Foo(x As Integer", DeclarationResult::BadFormat},
        {"Foo(x As Integer,)", DeclarationResult::BadFormat},
        {"Foo(,x As Integer)", DeclarationResult::BadFormat},
        {"Foo(x As Integer y As Integer)", DeclarationResult::BadFormat},
        {"Foo(1 As Integer)", DeclarationResult::BadFormat},
        {"Foo(\"s\" As Integer)", DeclarationResult::BadFormat},
        {"Foo(ByRef ByVal x As Integer)", DeclarationResult::BadFormat},
        {"Foo(x As Nil)", DeclarationResult::BadFormat},
        {"Foo bar", DeclarationResult::BadFormat},
        {"Foo = 1", DeclarationResult::BadFormat},
        {"Sub Foo", DeclarationResult::BadFormat},
        {"1Foo", DeclarationResult::BadFormat},
        {"", DeclarationResult::BadFormat},
        {"' only a comment", DeclarationResult::BadFormat},
    };
    for (const auto& c : cases) {
        ParsedDeclaration d;
        // EXPECT rather than ASSERT, so every wrong case is reported in one run.
        EXPECT_EQ(parseDeclaration(c.text, &findBuiltIn, d), c.result) << c.text;
    }
}

TEST_F(PluginDeclarationTest, RejectionsAreReportedWithTheirDeclaration) {
    // A diagnostic is a fixed prefix for the result kind followed by the declaration as given.
    EXPECT_EQ(rt::plugins::declarationDiagnostic(DeclarationResult::BadFormat, "Foo(x)"),
              "Invalid plugin method format: Foo(x)");
    EXPECT_EQ(rt::plugins::declarationDiagnostic(DeclarationResult::BadReturnType, "Foo() As Long"),
              "Invalid return type: Foo() As Long");
}

TEST_F(PluginDeclarationTest, KeywordTableIgnoresAsciiCase) {
    for (const char* word : {"downto", "DOWNTO", "#pragma", "#endif", "Declare", "isa", "ME", "Var", "const"})
        EXPECT_TRUE(rt::plugins::isDeclarationKeyword(word)) << word;
    for (const char* word : {"Long", "Widget", "#define", "Private", "Object"})
        EXPECT_FALSE(rt::plugins::isDeclarationKeyword(word)) << word;
}

}  // namespace
