// The protoc plug-in that turns a schema file into message classes over net/schema/Message.h: typed accessors in the
// header and constant field tables in the source. It knows only the part of proto2 that the schema uses.

#include <fmt/format.h>
#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

namespace pb = google::protobuf;
using Fields = std::vector<const pb::FieldDescriptor*>;

struct TypeTraits {
    pb::FieldDescriptor::Type type;
    const char* enumerator;
    int wireType;
    const char* value;     ///< The C++ type of a value; empty for a message, as are the next two.
    const char* result;    ///< What a getter returns.
    const char* parameter; ///< What a setter takes.
};

constexpr std::array<TypeTraits, 6> kTypes = {{
    {pb::FieldDescriptor::TYPE_INT32, "Int32", 0, "std::int32_t", "std::int32_t", "std::int32_t"},
    {pb::FieldDescriptor::TYPE_UINT32, "UInt32", 0, "std::uint32_t", "std::uint32_t", "std::uint32_t"},
    {pb::FieldDescriptor::TYPE_FLOAT, "Float", 5, "float", "float", "float"},
    {pb::FieldDescriptor::TYPE_STRING, "String", 2, "std::string", "const std::string&", "std::string_view"},
    {pb::FieldDescriptor::TYPE_BYTES, "Bytes", 2, "wire::ByteView", "wire::ByteView", "wire::ByteView"},
    {pb::FieldDescriptor::TYPE_MESSAGE, "Message", 2, "", "", ""},
}};

constexpr const char* kBanner = "// Generated from {}. Do not edit.\n\n";

constexpr const char* kSingularGetters = R"(  bool Has{Name}() const {{ return Count({index}) != 0; }}
  {result} {Name}() const {{ return Get<{value}>({index}); }}
)";
constexpr const char* kRepeatedGetters = R"(  wire::List<{value}> {Name}List() const {{ return {{*this, {index}}}; }}
  int {Name}Count() const {{ return Count({index}); }}
  {result} Get{Name}(int index) const {{ return Get<{value}>({index}, index); }}
)";
constexpr const char* kSingularSetters = R"(  Builder& Set{Name}({parameter} value) {{ return With({index}, value); }}
)";
constexpr const char* kNestedSetters =
    R"(  Builder& Merge{Name}({parameter} value) {{ return WithMerged({index}, value); }}
  {result} {Name}() const {{ return GetNested<{value}>({index}); }}
)";
constexpr const char* kRepeatedSetters = R"(  Builder& Add{Name}({parameter} value) {{ return With({index}, value); }}
  template <class Range = std::initializer_list<{value}>>
  Builder& AddRange{Name}(const Range& values) {{ return WithAll<{parameter}>({index}, values); }}
)";

constexpr const char* kMessageClass = R"(class {name} : public wire::Message<{name}> {{
public:
  class Builder;
{nested}
  static const wire::MessageType kType;
  static const std::string_view {table}FieldNames[{count}];
  static const std::uint32_t {table}FieldTags[{count}];

{getters}}};
)";
constexpr const char* kBuilderClass = R"(class {path}::Builder : public wire::Builder<{path}, {path}::Builder> {{
public:
  Builder() = default;
  explicit Builder(const {path}& cloneFrom) : wire::Builder<{path}, Builder>(cloneFrom) {{}}

{setters}}};

)";
constexpr const char* kTables = R"(static constexpr wire::FieldInfo {table}Fields[] = {{
{fields}}};
constinit const std::string_view {path}::{table}FieldNames[] = {{{names}}};
constinit const std::uint32_t {path}::{table}FieldTags[] = {{{tags}}};
constinit const wire::MessageType {path}::kType = {{"{space}::{path}", {table}Fields, {table}FieldNames, {table}FieldTags}};

)";

const TypeTraits& TraitsOf(const pb::FieldDescriptor& field) {
    const auto* traits = std::ranges::find(kTypes, field.type(), &TypeTraits::type);
    if (traits == kTypes.end() || field.has_default_value() || field.is_packed() || field.containing_oneof()) {
        throw std::runtime_error(field.full_name() + " uses a feature that the message classes do not have");
    }
    return *traits;
}

int TagOf(const pb::FieldDescriptor& field) {
    return field.number() * 8 + TraitsOf(field).wireType;
}

bool IsCredential(const pb::FieldDescriptor& field) {
    pb::SourceLocation location;
    return field.GetSourceLocation(&location) && location.trailing_comments.starts_with(" credential");
}

std::string WithInitial(std::string name, int (*convert)(int)) {
    name.front() = static_cast<char>(convert(name.front()));
    return name;
}

std::string Stem(const pb::FileDescriptor& file) {
    return file.name().substr(0, file.name().rfind('.'));
}

std::string NamespaceOf(const pb::FileDescriptor& file) {
    std::string space;
    for (const char c : file.package())
        space += c == '.' ? std::string("::") : std::string(1, c);
    return space;
}

/// The class's name within the namespace: "SKU", "AvatarBodilyFormParam::Types::BodyPart".
std::string PathOf(const pb::Descriptor& message) {
    const pb::Descriptor* outer = message.containing_type();
    return outer ? PathOf(*outer) + "::Types::" + message.name() : message.name();
}

/// Accessors may be named like the class that they return, so classes are named in full.
std::string QualifiedName(const pb::Descriptor& message) {
    return NamespaceOf(*message.file()) + "::" + PathOf(message);
}

std::string TablePrefix(const pb::Descriptor& message) {
    return "_" + WithInitial(message.name(), std::tolower);
}

template <class Key>
Fields SortedFields(const pb::Descriptor& message, Key key) {
    Fields fields;
    for (int i = 0; i < message.field_count(); ++i)
        fields.push_back(message.field(i));
    std::ranges::sort(fields, {}, key);
    return fields;
}

std::string Accessors(const char* pattern, const pb::FieldDescriptor& field, int index) {
    const TypeTraits& traits = TraitsOf(field);
    const std::string nested = field.message_type() ? QualifiedName(*field.message_type()) : "";
    return fmt::format(fmt::runtime(pattern), fmt::arg("Name", WithInitial(field.name(), std::toupper)),
                       fmt::arg("index", index), fmt::arg("value", nested + traits.value),
                       fmt::arg("result", nested + traits.result),
                       fmt::arg("parameter", nested.empty() ? traits.parameter : "const " + nested + "&"));
}

std::string TableRow(const pb::FieldDescriptor& field) {
    const char* singular = field.is_required() ? "Required" : "Optional";
    return fmt::format("    {{\"{}\", {}, wire::FieldType::{}, wire::Label::{}, {}, {}}},\n", field.name(),
                       TagOf(field), TraitsOf(field).enumerator, field.is_repeated() ? "Repeated" : singular,
                       IsCredential(field),
                       field.message_type() ? "&" + PathOf(*field.message_type()) + "::kType" : "nullptr");
}

std::string TablesOf(const pb::Descriptor& message) {
    std::string fields;
    for (const auto* field : SortedFields(message, &pb::FieldDescriptor::number))
        fields += TableRow(*field);
    std::vector<std::string> names;
    std::vector<int> tags;
    for (const auto* field : SortedFields(message, &pb::FieldDescriptor::name)) {
        names.push_back('"' + field->name() + '"');
        tags.push_back(TagOf(*field));
    }
    return fmt::format(fmt::runtime(kTables), fmt::arg("path", PathOf(message)),
                       fmt::arg("table", TablePrefix(message)), fmt::arg("space", NamespaceOf(*message.file())),
                       fmt::arg("fields", fields), fmt::arg("names", fmt::join(names, ", ")),
                       fmt::arg("tags", fmt::join(tags, ", ")));
}

struct Code {
    std::string classes;
    std::string builders;
    std::string tables;

    /// Adds a message and the messages declared inside it. A message must be declared before its first use.
    void Add(const pb::Descriptor& message) {
        Code inner;
        for (int i = 0; i < message.nested_type_count(); ++i)
            inner.Add(*message.nested_type(i));

        std::string getters;
        std::string setters;
        int index = 0;
        for (const auto* field : SortedFields(message, &pb::FieldDescriptor::number)) {
            getters += Accessors(field->is_repeated() ? kRepeatedGetters : kSingularGetters, *field, index);
            setters += Accessors(field->is_repeated() ? kRepeatedSetters : kSingularSetters, *field, index);
            if (field->message_type() && !field->is_repeated())
                setters += Accessors(kNestedSetters, *field, index);
            ++index;
        }

        const std::string nested = inner.classes.empty() ? "" : "\n  struct Types {\n" + inner.classes + "  };\n";
        classes += fmt::format(fmt::runtime(kMessageClass), fmt::arg("name", message.name()),
                               fmt::arg("nested", nested), fmt::arg("table", TablePrefix(message)),
                               fmt::arg("count", message.field_count()), fmt::arg("getters", getters)) +
                   "\n";
        builders += inner.builders + fmt::format(fmt::runtime(kBuilderClass), fmt::arg("path", PathOf(message)),
                                                 fmt::arg("setters", setters));
        tables += inner.tables + TablesOf(message);
    }
};

void WriteFile(pb::compiler::GeneratorContext& context, const pb::FileDescriptor& file, const char* extension,
               const std::string& preamble, const std::string& body) {
    const std::unique_ptr<pb::io::ZeroCopyOutputStream> output(context.Open(Stem(file) + extension));
    pb::io::CodedOutputStream(output.get())
        .WriteString(
            fmt::format(fmt::runtime(kBanner), file.name()) +
            fmt::format("{0}\nnamespace {1} {{\n\n{2}}}  // namespace {1}\n", preamble, NamespaceOf(file), body));
}

std::string Include(const std::string& stem) {
    return fmt::format("#include \"net/schema/{}.h\"\n", stem);
}

class Generator final : public pb::compiler::CodeGenerator {
public:
    bool Generate(const pb::FileDescriptor* file, const std::string& /*parameter*/,
                  pb::compiler::GeneratorContext* context, std::string* error) const override {
        Code code;
        try {
            for (int i = 0; i < file->message_type_count(); ++i)
                code.Add(*file->message_type(i));
        } catch (const std::runtime_error& problem) {
            *error = problem.what();
            return false;
        }
        std::string preamble = "#pragma once\n\n" + Include("Message");
        for (int i = 0; i < file->dependency_count(); ++i)
            preamble += Include(Stem(*file->dependency(i)));
        const std::string holder = fmt::format("/// The schema carries no descriptors.\nstruct {} {{\n  static "
                                               "constexpr const void* Descriptor = nullptr;\n}};\n\n",
                                               Stem(*file));
        WriteFile(*context, *file, ".h", preamble, holder + code.classes + code.builders);
        WriteFile(*context, *file, ".cpp", Include(Stem(*file)), code.tables);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    const Generator generator;
    return pb::compiler::PluginMain(argc, argv, &generator);
}
