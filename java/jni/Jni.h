#pragma once

#include <jni.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

/// Small helpers over JNI for the binding: local references that delete themselves, strings in both directions and a
/// check for pending Java exceptions.
namespace jni {

/// A local reference, deleted when it goes, so that a loop over many items never fills the local frame.
template <typename T = jobject>
class Local {
public:
    Local(JNIEnv* env, T object) : m_env(env), m_object(object) {}
    ~Local() {
        if (m_object)
            m_env->DeleteLocalRef(m_object);
    }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;

    T get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    JNIEnv* m_env;
    T m_object;
};

/// A class or member that the host's side lacks; its text names it.
struct Missing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// True when a Java exception is pending, which is then described on the standard error, with `what` (the call that
/// threw), and cleared, so that JNI may be called again.
bool Threw(JNIEnv* env, std::string_view what);

/// A global reference to the class of this name ("com/corvanta/avatar/PageEvent"), found through the class loader of
/// the calling Java code. Throws Missing when there is none.
jclass GlobalClass(JNIEnv* env, const char* name);
jmethodID StaticMethod(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature);
jmethodID Method(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature);
jfieldID Field(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature);

/// Null stands for the empty text.
std::string ToUtf8(JNIEnv* env, jstring text);
/// Null only when Java is out of memory, with the exception cleared.
jstring ToJava(JNIEnv* env, std::string_view text);

} // namespace jni
