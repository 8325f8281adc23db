// Entry points of the text-encoding family: TextEncoding objects hold the three
// encoding numbers, TextConverter objects the two code pages; the work is in
// text_encoding.h. A nil object reads as 0 or converts nothing. The internet
// and font look-ups are not offered on this platform and always give nil; a
// converter keeps no state that clearing could reset.
#include "library/text_encoding.h"
#include "object/class_registry.h"
#include "object/object.h"
#include "object/string_value.h"

namespace {

struct TextEncodingObject {
    ObjectInstance header;
    int32_t base, variant, format;
};

struct TextConverterObject {
    ObjectInstance header;
    uint32_t source, destination;
};

// A new instance of the built-in class, or nil before the classes are built
// (an empty record has no room for the fields).
template <typename Fields>
Fields* newInstance(const char* className) {
    ClassRecord* cls = rt::builtInClass(className);
    if (!cls || rt::allocationSize(cls) < static_cast<int32_t>(sizeof(Fields))) return nullptr;
    return reinterpret_cast<Fields*>(rt::newObject(cls));
}

TextEncodingObject* newEncoding(int32_t base, int32_t variant, int32_t format) {
    auto* encoding = newInstance<TextEncodingObject>("TextEncoding");
    if (encoding) {
        encoding->base = base;
        encoding->variant = variant;
        encoding->format = format;
    }
    return encoding;
}

uint32_t codePageOf(const TextEncodingObject* encoding) {
    return rt::codePageForEncoding(encoding->base, encoding->format);
}

}  // namespace

extern "C" {

ObjectInstance* getTextEncoding(int base, int variant, int format) {
    return reinterpret_cast<ObjectInstance*>(newEncoding(base, variant, format));
}

int textEncodingBaseGetter(ObjectInstance* encoding, int parameter) {
    return encoding ? reinterpret_cast<TextEncodingObject*>(encoding)->base : 0;
}
int textEncodingVariantGetter(ObjectInstance* encoding, int parameter) {
    return encoding ? reinterpret_cast<TextEncodingObject*>(encoding)->variant : 0;
}
int textEncodingFormatGetter(ObjectInstance* encoding, int parameter) {
    return encoding ? reinterpret_cast<TextEncodingObject*>(encoding)->format : 0;
}

ObjectInstance* getTextConverter(ObjectInstance* source, ObjectInstance* destination) {
    if (!source || !destination) return nullptr;
    uint32_t from = codePageOf(reinterpret_cast<TextEncodingObject*>(source));
    uint32_t to = codePageOf(reinterpret_cast<TextEncodingObject*>(destination));
    if (!rt::canConvertBetween(from, to)) return nullptr;
    auto* converter = newInstance<TextConverterObject>("TextConverter");
    if (!converter) return nullptr;
    converter->source = from;
    converter->destination = to;
    return reinterpret_cast<ObjectInstance*>(converter);
}

StringValue* textConverterConvert(ObjectInstance* converter, StringValue* text) {
    if (!converter || rt::strLength(text) == 0) return nullptr;
    auto* c = reinterpret_cast<TextConverterObject*>(converter);
    if (c->source == c->destination) {
        rt::strLock(text);
        return text;
    }
    return rt::strFromView(rt::convertText(rt::strView(text), c->source, c->destination));
}

void textConverterClear(ObjectInstance* converter) {}

ObjectInstance* guessJapaneseEncoding(StringValue* text) {
    int32_t base = rt::guessJapaneseBase(rt::strView(text));
    return base ? reinterpret_cast<ObjectInstance*>(newEncoding(base, 0, 0)) : nullptr;
}

ObjectInstance* getInternetTextEncoding(StringValue* name) { return nullptr; }
ObjectInstance* getFontTextEncoding(StringValue* fontName) { return nullptr; }
StringValue* textEncodingInternetName(ObjectInstance* encoding, int parameter) { return nullptr; }

}  // extern "C"
