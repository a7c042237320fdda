package com.corvanta.checks;

import com.corvanta.avatar.PageEvent;
import java.util.ArrayList;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;

/** What the host's classes hold, and what their next call does first. */
public final class Host {
    public enum Call { READ_EVENTS, ON_EVENT, SDK_CLIENT }

    public static final List<String> ENVELOPES = new ArrayList<>();
    public static final List<String> NOTES = new ArrayList<>();
    /** The type and second parameter of each envelope that did not come as event 10 without one. */
    public static final List<String> ODD_EVENTS = new ArrayList<>();
    private static final List<PageEvent> QUEUED = new ArrayList<>();
    private static final Map<Call, Runnable> NEXT = new EnumMap<>(Call.class);

    private Host() {
    }

    /** `action` runs at the start of the next call of that kind, once; it may throw. */
    static void next(Call call, Runnable action) {
        NEXT.put(call, action);
    }

    public static void before(Call call) {
        Runnable action = NEXT.remove(call);
        if (action != null)
            action.run();
    }

    public static void note(String name) {
        before(Call.SDK_CLIENT);
        NOTES.add(name);
    }

    static void queue(String envelope) {
        QUEUED.add(PageEvent.envelope(envelope));
    }

    static int queued() {
        return QUEUED.size();
    }

    public static PageEvent[] take() {
        return PageEvent.takeAll(QUEUED);
    }
}
