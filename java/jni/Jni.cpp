/*
 * Wraps raw JNI so that its failures surface in C++ and leave no Java exception pending. Lookups
 * of classes and members throw Missing, while Threw logs and clears what a call into Java raised.
 * Text crosses as UTF-16, because JNI's own UTF-8 calls use a modified form that differs for
 * U+0000 and for characters beyond U+FFFF.
 */
#include "jni/Jni.h"

#include "jni/Utf16.h"

#include <algorithm>
#include <cstdio>

namespace jni {

namespace {

/// "com.corvanta.avatar.PageEvent" for "com/corvanta/avatar/PageEvent", as a Java reader knows the name.
std::string Dotted(std::string name) {
    std::ranges::replace(name, '/', '.');
    return name;
}

[[noreturn]] void ThrowMissing(JNIEnv* env, const std::string& what) {
    // The lookup's own NoClassDefFoundError or NoSuchMethodError says the same, less plainly.
    env->ExceptionClear();
    throw Missing("the host lacks " + what);
}

} // namespace

// False says only that nothing was thrown; a call may still have returned null, which callers test
// separately.
bool Threw(JNIEnv* env, std::string_view what) {
    if (!env->ExceptionCheck())
        return false;
    std::fprintf(stderr, "corvanta-jni: %.*s threw:\n", static_cast<int>(what.size()), what.data());
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// FindClass gives a local reference, which ends with the native call. The caller owns the global
// one returned here.
jclass GlobalClass(JNIEnv* env, const char* name) {
    const Local<jclass> local(env, env->FindClass(name));
    if (!local)
        ThrowMissing(env, "the class " + Dotted(name));
    auto global = static_cast<jclass>(env->NewGlobalRef(local.get()));
    if (!global)
        ThrowMissing(env, "memory for a reference to " + Dotted(name));
    return global;
}

namespace {

/// A member found by `find`, which is one of JNIEnv's Get*ID; `kind` names it in the error.
template <typename Id, typename Find>
Id Member(JNIEnv* env, Find find, jclass type, const char* className, const char* name, const char* signature,
          const char* kind) {
    Id member = (env->*find)(type, name, signature);
    // The class name is dotted but the signature stays in JNI form, as in "the field
    // com.corvanta.avatar.PageEvent.eventType I".
    if (!member)
        ThrowMissing(env, std::string(kind) + " " + Dotted(className) + "." + name + " " + signature);
    return member;
}

} // namespace

jmethodID StaticMethod(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature) {
    return Member<jmethodID>(env, &JNIEnv::GetStaticMethodID, type, className, name, signature, "the static method");
}

jmethodID Method(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature) {
    return Member<jmethodID>(env, &JNIEnv::GetMethodID, type, className, name, signature, "the method");
}

jfieldID Field(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature) {
    return Member<jfieldID>(env, &JNIEnv::GetFieldID, type, className, name, signature, "the field");
}

std::string ToUtf8(JNIEnv* env, jstring text) {
    if (!text)
        return {};
    // Counted in UTF-16 units and passed on, since the characters need not end in a zero.
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units) {
        Threw(env, "GetStringChars");
        return {};
    }
    std::string converted = utf16::ToUtf8({reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(length)});
    env->ReleaseStringChars(text, units);
    return converted;
}

// Returns a local reference that the caller owns. On null the exception is already logged and
// cleared.
jstring ToJava(JNIEnv* env, std::string_view text) {
    const std::u16string units = utf16::FromUtf8(text);
    jstring converted = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!converted)
        Threw(env, "NewString");
    return converted;
}

} // namespace jni
