package com.corvanta.avatar.sdk;

import com.corvanta.checks.Host;

/** The notifications, noted as "name" or "name:flag", each after what the checks asked of it. */
public final class SdkClient {
    private static final Object ACTIVITY = new Object();

    private SdkClient() {
    }

    public static void onAttachContext() {
        Host.note("onAttachContext");
    }

    public static void on3DInitialized() {
        Host.note("on3DInitialized");
    }

    public static void onDetachContext() {
        Host.note("onDetachContext");
    }

    public static void onApplicationFocus(Boolean hasFocus) {
        Host.note("onApplicationFocus:" + hasFocus);
    }

    public static void onApplicationPause(Boolean paused) {
        Host.note("onApplicationPause:" + paused);
    }

    public static Object getCurrentActivity() {
        return ACTIVITY;
    }
}
