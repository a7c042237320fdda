/*
 * Carries the module's calls to the host's Java classes over JNI and brings the host's queued
 * events back as C++ values. The constructor fills one process-wide table of classes and member
 * ids, which later calls read; the environment class alone waits until initialize first needs it.
 * A call asks Env for its thread's JNIEnv, and afterwards logs and clears what Java threw, so that
 * an exception in the host's code does not stop the frame. initialize instead turns a failure into
 * a C++ exception. Each bridge owns two global references of its own, the quit callback and the
 * current activity.
 */
#include "jni/JavaBridge.h"

#include "jni/Jni.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace {

constexpr const char* kHub = "com/corvanta/avatar/PageEventHub";
constexpr const char* kEvent = "com/corvanta/avatar/PageEvent";
constexpr const char* kClient = "com/corvanta/avatar/sdk/SdkClient";
constexpr const char* kEnvironment = "com/corvanta/avatar/sdk/Environment";

/// The host's classes and their members, looked up on first use and kept for the life of the process.
struct HostClasses {
    // An id is valid only while its class stays loaded, so each class is held by a global
    // reference beside the ids that came from it.
    jclass hub = nullptr;
    jmethodID readEvents = nullptr;
    jmethodID onEvent = nullptr;

    jclass event = nullptr;
    jfieldID eventType = nullptr;
    jfieldID browserId = nullptr;
    jfieldID param1 = nullptr;
    jfieldID param2 = nullptr;

    jclass client = nullptr;
    jmethodID onAttachContext = nullptr;
    jmethodID on3DInitialized = nullptr;
    jmethodID onDetachContext = nullptr;
    jmethodID onApplicationFocus = nullptr;
    jmethodID onApplicationPause = nullptr;
    jmethodID getCurrentActivity = nullptr;

    // onEvent, onApplicationFocus and onApplicationPause take boxed objects in Java, so numbers
    // and flags first go through valueOf of these two classes.
    jclass integer = nullptr;
    jmethodID integerOf = nullptr;
    jclass boolean = nullptr;
    jmethodID booleanOf = nullptr;

    /// Looked up at the first start-up, which is where the host's side is first needed.
    jclass environment = nullptr;
    jmethodID initialize = nullptr;
};

// Shared by every bridge in the process. What Resolve fills is written once, under g_lookup,
// before the first constructor goes on, so the calls read it without the lock.
HostClasses g_classes;
bool g_resolved = false;
// Guards g_resolved and both lookups: the one in Resolve and the later one of the environment
// class in initialize.
std::mutex g_lookup;

void Release(JNIEnv* env, HostClasses& found) {
    // Only the classes hold references; method and field ids need no release. The environment
    // class is absent because Resolve does not look it up.
    for (jclass type : {found.hub, found.event, found.client, found.integer, found.boolean})
        if (type)
            env->DeleteGlobalRef(type);
}

/// Fills every class of the channel, or none: a lookup that fails leaves the next module to try again.
void Resolve(JNIEnv* env) {
    const std::lock_guard lock(g_lookup);
    if (g_resolved)
        return;
    // Collected in a local copy, so that g_classes never holds a half-filled table.
    HostClasses found;
    try {
        found.hub = jni::GlobalClass(env, kHub);
        found.readEvents = jni::StaticMethod(env, found.hub, kHub, "ReadEvents", "()[Lcom/corvanta/avatar/PageEvent;");
        found.onEvent = jni::StaticMethod(env, found.hub, kHub, "onEvent",
                                          "(Ljava/lang/Integer;Ljava/lang/String;Ljava/lang/String;)V");

        found.event = jni::GlobalClass(env, kEvent);
        // A primitive int here, whereas onEvent takes a java.lang.Integer. A signature must match
        // the Java declaration exactly, or the lookup fails.
        found.eventType = jni::Field(env, found.event, kEvent, "eventType", "I");
        found.browserId = jni::Field(env, found.event, kEvent, "browserId", "Ljava/lang/String;");
        found.param1 = jni::Field(env, found.event, kEvent, "param1", "Ljava/lang/String;");
        found.param2 = jni::Field(env, found.event, kEvent, "param2", "Ljava/lang/String;");

        found.client = jni::GlobalClass(env, kClient);
        found.onAttachContext = jni::StaticMethod(env, found.client, kClient, "onAttachContext", "()V");
        found.on3DInitialized = jni::StaticMethod(env, found.client, kClient, "on3DInitialized", "()V");
        found.onDetachContext = jni::StaticMethod(env, found.client, kClient, "onDetachContext", "()V");
        found.onApplicationFocus =
            jni::StaticMethod(env, found.client, kClient, "onApplicationFocus", "(Ljava/lang/Boolean;)V");
        found.onApplicationPause =
            jni::StaticMethod(env, found.client, kClient, "onApplicationPause", "(Ljava/lang/Boolean;)V");
        found.getCurrentActivity =
            jni::StaticMethod(env, found.client, kClient, "getCurrentActivity", "()Ljava/lang/Object;");

        found.integer = jni::GlobalClass(env, "java/lang/Integer");
        found.integerOf =
            jni::StaticMethod(env, found.integer, "java/lang/Integer", "valueOf", "(I)Ljava/lang/Integer;");
        found.boolean = jni::GlobalClass(env, "java/lang/Boolean");
        found.booleanOf =
            jni::StaticMethod(env, found.boolean, "java/lang/Boolean", "valueOf", "(Z)Ljava/lang/Boolean;");
    } catch (...) {
        // Members that were not reached are still null and are skipped: if PageEvent is missing,
        // only the hub's reference is deleted.
        Release(env, found);
        throw;
    }
    g_classes = found;
    g_resolved = true;
}

} // namespace

JavaBridge::JavaBridge(JNIEnv* env, jobject onQuitRequested) {
    Resolve(env);
    if (env->GetJavaVM(&m_vm) != JNI_OK)
        throw jni::Missing("the host's Java machine cannot be reached");
    const jni::Local<jclass> runnable(env, env->FindClass("java/lang/Runnable"));
    if (!runnable)
        throw jni::Missing("the host lacks the class java.lang.Runnable");
    // The id comes from the interface, so it serves whatever class the host's Runnable has.
    m_run = jni::Method(env, runnable.get(), "java/lang/Runnable", "run", "()V");
    // Taken last, because a constructor that throws gets no destructor call, and a reference made
    // before a failing step would stay behind. nativeCreate's argument is a local reference that
    // ends with the native call, hence the global one.
    m_onQuitRequested = env->NewGlobalRef(onQuitRequested);
}

JavaBridge::~JavaBridge() {
    // Covers an activity that no onDetachContext has released.
    ReleaseActivity();
    if (JNIEnv* env = m_onQuitRequested ? Env("the bridge's teardown") : nullptr)
        env->DeleteGlobalRef(m_onQuitRequested);
}

// A JNIEnv belongs to one thread, so the bridge keeps the JavaVM and asks for the environment at
// each call. GetEnv only looks it up; it does not attach the thread.
JNIEnv* JavaBridge::Env(const char* call) const {
    void* env = nullptr;
    if (m_vm->GetEnv(&env, JNI_VERSION_1_8) == JNI_OK)
        return static_cast<JNIEnv*>(env);
    // Only the host's Java thread may call the host's classes; any other thread's call is dropped.
    std::fprintf(stderr, "corvanta-jni: %s came on a thread that the Java machine does not know, and is dropped\n",
                 call);
    return nullptr;
}

std::vector<corvanta::PageEvent> JavaBridge::ReadEvents() {
    JNIEnv* env = Env("PageEventHub.ReadEvents");
    if (!env)
        return {};
    const jni::Local<jobjectArray> array(
        env, static_cast<jobjectArray>(env->CallStaticObjectMethod(g_classes.hub, g_classes.readEvents)));
    // A host that throws or returns null counts as one without events.
    if (jni::Threw(env, "PageEventHub.ReadEvents") || !array)
        return {};
    const jsize count = env->GetArrayLength(array.get());
    std::vector<corvanta::PageEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    for (jsize i = 0; i < count; ++i) {
        // Each item and each of its strings goes as soon as it is read, however long the batch.
        const jni::Local<jobject> item(env, env->GetObjectArrayElement(array.get(), i));
        // Ends the batch but still returns the events read so far, because the host's queue has
        // already given them up.
        if (jni::Threw(env, "PageEventHub.ReadEvents' array"))
            break;
        if (!item)
            continue;
        // ToUtf8 gives an empty string for a null field, so null and empty look the same in a
        // PageEvent.
        const auto text = [&](jfieldID field) {
            const jni::Local<jstring> value(env, static_cast<jstring>(env->GetObjectField(item.get(), field)));
            return jni::ToUtf8(env, value.get());
        };
        events.push_back({.eventType = env->GetIntField(item.get(), g_classes.eventType),
                          .browserId = text(g_classes.browserId),
                          .param1 = text(g_classes.param1),
                          .param2 = text(g_classes.param2)});
    }
    return events;
}

void JavaBridge::onEvent(int eventType, const std::string& param1, const std::optional<std::string>& param2) {
    JNIEnv* env = Env("PageEventHub.onEvent");
    if (!env)
        return;
    // Each step may fail for want of memory, and no JNI call may follow one that left an exception pending. ToJava
    // clears its own.
    const jni::Local<jobject> type(env, env->CallStaticObjectMethod(g_classes.integer, g_classes.integerOf, eventType));
    if (jni::Threw(env, "Integer.valueOf") || !type)
        return;
    const jni::Local<jstring> first(env, jni::ToJava(env, param1));
    if (!first)
        return;
    // An absent param2 reaches Java as null, an empty one as an empty string. Null although param2
    // is present means that the conversion failed, and the event is then not sent.
    const jni::Local<jstring> second(env, param2 ? jni::ToJava(env, *param2) : nullptr);
    if (param2 && !second)
        return;
    env->CallStaticVoidMethod(g_classes.hub, g_classes.onEvent, type.get(), first.get(), second.get());
    jni::Threw(env, "PageEventHub.onEvent");
}

// `method` must be a static method of the client class without arguments or result, as the JNI
// call relies on that. `name` serves both log lines, Env's and Threw's.
void JavaBridge::Notify(jmethodID method, const char* name) {
    JNIEnv* env = Env(name);
    if (!env)
        return;
    env->CallStaticVoidMethod(g_classes.client, method);
    jni::Threw(env, name);
}

void JavaBridge::NotifyFlag(jmethodID method, const char* name, bool flag) {
    JNIEnv* env = Env(name);
    if (!env)
        return;
    const jni::Local<jobject> boxed(
        env, env->CallStaticObjectMethod(g_classes.boolean, g_classes.booleanOf, static_cast<jboolean>(flag)));
    if (jni::Threw(env, "Boolean.valueOf") || !boxed)
        return;
    env->CallStaticVoidMethod(g_classes.client, method, boxed.get());
    jni::Threw(env, name);
}

void JavaBridge::onAttachContext() {
    Notify(g_classes.onAttachContext, "SdkClient.onAttachContext");
}

void JavaBridge::on3DInitialized() {
    Notify(g_classes.on3DInitialized, "SdkClient.on3DInitialized");
}

void JavaBridge::onDetachContext() {
    // The host is told while the activity's reference is still held.
    Notify(g_classes.onDetachContext, "SdkClient.onDetachContext");
    // The teardown ends what the start-up's activity was fetched for; the next start-up fetches it again.
    ReleaseActivity();
}

void JavaBridge::onApplicationFocus(bool hasFocus) {
    NotifyFlag(g_classes.onApplicationFocus, "SdkClient.onApplicationFocus", hasFocus);
}

void JavaBridge::onApplicationPause(bool paused) {
    NotifyFlag(g_classes.onApplicationPause, "SdkClient.onApplicationPause", paused);
}

void* JavaBridge::getCurrentActivity() {
    JNIEnv* env = Env("SdkClient.getCurrentActivity");
    if (!env)
        return nullptr;
    const jni::Local<jobject> activity(env,
                                       env->CallStaticObjectMethod(g_classes.client, g_classes.getCurrentActivity));
    if (jni::Threw(env, "SdkClient.getCurrentActivity") || !activity)
        return nullptr;
    // The old reference goes only once a new activity is in hand, so a failed fetch keeps it. A
    // pointer returned earlier is dead from here on: the bridge owns the reference, and callers
    // must not delete it.
    ReleaseActivity();
    m_activity = env->NewGlobalRef(activity.get());
    return m_activity;
}

void JavaBridge::initialize(void* activity) {
    JNIEnv* env = Env("Environment.initialize");
    // Throws where the notifications are merely dropped, so that the start-up hears of it.
    if (!env)
        throw std::runtime_error("the host's com.corvanta.avatar.sdk.Environment.initialize cannot be reached");
    {
        // The block ends before the call below, so that the host's code does not run under the
        // lock.
        const std::lock_guard lock(g_lookup);
        if (!g_classes.environment) {
            jclass environment = jni::GlobalClass(env, kEnvironment);
            try {
                g_classes.initialize =
                    jni::StaticMethod(env, environment, kEnvironment, "initialize", "(Ljava/lang/Object;)V");
            } catch (...) {
                // The reference is not in the table yet, so nothing else would free it.
                env->DeleteGlobalRef(environment);
                throw;
            }
            // Set last, since a non-null class marks the lookup as done: after a failed method
            // lookup it is still null, and the next start-up tries again.
            g_classes.environment = environment;
        }
    }
    env->CallStaticVoidMethod(g_classes.environment, g_classes.initialize, static_cast<jobject>(activity));
    if (jni::Threw(env, "Environment.initialize"))
        throw std::runtime_error("the host's com.corvanta.avatar.sdk.Environment.initialize failed");
}

void JavaBridge::onQuitRequested() {
    JNIEnv* env = Env("the host's quit request");
    if (!env)
        return;
    env->CallVoidMethod(m_onQuitRequested, m_run);
    jni::Threw(env, "the host's quit request");
}

// Env is asked only when there is a reference, which spares a needless log line. std::exchange
// empties m_activity, so a second call does nothing.
void JavaBridge::ReleaseActivity() {
    // From a thread that the machine does not know, the reference stays for a later release.
    if (JNIEnv* env = m_activity ? Env("the activity's release") : nullptr)
        env->DeleteGlobalRef(std::exchange(m_activity, nullptr));
}
