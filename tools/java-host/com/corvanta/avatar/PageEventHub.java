package com.corvanta.avatar;

import com.corvanta.javahost.Console;

/** The host's queue of events for the module, and the way back to the host. The module calls both on its frames. */
public final class PageEventHub {
    private PageEventHub() {
    }

    /** Takes every queued event out of the queue; null when there is none. */
    public static PageEvent[] ReadEvents() {
        return Console.take();
    }

    /** A reply to a command or a call to the host: type 10 with a JSON envelope in param1. */
    public static void onEvent(Integer eventType, String param1, String param2) {
        Console.printEnvelope(param1);
    }
}
