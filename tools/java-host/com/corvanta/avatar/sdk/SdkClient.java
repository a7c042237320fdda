package com.corvanta.avatar.sdk;

import com.corvanta.javahost.Console;

/** The host's notifications from the module, and the activity that the module's native start-up is given. */
public final class SdkClient {
    /** A plain object stands for the activity of an application. */
    private static final Object ACTIVITY = new Object();

    private SdkClient() {
    }

    public static void onAttachContext() {
        Console.printEvent("onAttachContext", null);
    }

    public static void on3DInitialized() {
        Console.printEvent("on3DInitialized", null);
    }

    public static void onDetachContext() {
        Console.printEvent("onDetachContext", null);
    }

    public static void onApplicationFocus(Boolean hasFocus) {
        Console.printEvent("onApplicationFocus", hasFocus);
    }

    public static void onApplicationPause(Boolean paused) {
        Console.printEvent("onApplicationPause", paused);
    }

    /** Null when the host is started with -Davatar.activity=none, to show a start-up without one. */
    public static Object getCurrentActivity() {
        return "none".equals(System.getProperty("avatar.activity")) ? null : ACTIVITY;
    }
}
