#pragma once

#include "corvanta/HostBridge.h"

#include <jni.h>

/// The host's side of the channel as the host's Java classes give it: the page-event hub, its event items, the SDK
/// client's notifications and activity, and the environment class. Every call comes on the thread that runs the
/// frames, which is the host's Java thread.
class JavaBridge final : public corvanta::HostBridge {
public:
    /// Looks up the host's classes, once per process; throws jni::Missing, naming the first that is not there.
    /// `onQuitRequested` is a java.lang.Runnable that the bridge calls when the module asks the host to quit.
    JavaBridge(JNIEnv* env, jobject onQuitRequested);
    ~JavaBridge() override;
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    std::vector<corvanta::PageEvent> ReadEvents() override;
    void onEvent(int eventType, const std::string& param1, const std::optional<std::string>& param2) override;
    void onAttachContext() override;
    void on3DInitialized() override;
    void onDetachContext() override;
    void onApplicationFocus(bool hasFocus) override;
    void onApplicationPause(bool paused) override;
    /// A global reference to the host's activity, held until the module's teardown; null when the host has none.
    void* getCurrentActivity() override;
    /// Throws when the host lacks its environment class, or its "initialize" throws.
    void initialize(void* activity) override;
    void onQuitRequested() override;

private:
    /// The calling thread's JNIEnv; null, with a line on the standard error that names `call`, on a thread that the
    /// Java machine does not know.
    JNIEnv* Env(const char* call) const;
    void Notify(jmethodID method, const char* name);
    void NotifyFlag(jmethodID method, const char* name, bool flag);
    void ReleaseActivity();

    JavaVM* m_vm = nullptr;
    jobject m_onQuitRequested = nullptr;
    jmethodID m_run = nullptr;
    jobject m_activity = nullptr;
};
