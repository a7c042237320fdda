package com.corvanta.avatar;

import java.util.List;

/**
 * One event of the host's queue. The module handles only type 10, whose param1 is a JSON envelope. The Java host and
 * the end-to-end tests' Java checks both queue their envelopes with it.
 */
public final class PageEvent {
    public int eventType;
    public String browserId;
    public String param1;
    public String param2;

    /** The event that carries a JSON envelope to the module. */
    public static PageEvent envelope(String json) {
        PageEvent event = new PageEvent();
        event.eventType = 10;
        event.browserId = "";
        event.param1 = json;
        event.param2 = "";
        return event;
    }

    /** Every queued event, taken out of the queue, or null when there is none. */
    public static PageEvent[] takeAll(List<PageEvent> queue) {
        if (queue.isEmpty())
            return null;
        PageEvent[] events = queue.toArray(new PageEvent[0]);
        queue.clear();
        return events;
    }
}
