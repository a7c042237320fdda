package com.corvanta.avatar;

import com.corvanta.checks.Host;

/** The checks' queue and the envelopes that come back, each call after what the checks asked of it. */
public final class PageEventHub {
    private PageEventHub() {
    }

    public static PageEvent[] ReadEvents() {
        Host.before(Host.Call.READ_EVENTS);
        return Host.take();
    }

    public static void onEvent(Integer eventType, String param1, String param2) {
        Host.before(Host.Call.ON_EVENT);
        // Every envelope is event 10, boxed, with nothing in the second parameter.
        if (eventType == null || eventType != 10 || param2 != null)
            Host.ODD_EVENTS.add(eventType + ", " + param2);
        Host.ENVELOPES.add(param1);
    }
}
