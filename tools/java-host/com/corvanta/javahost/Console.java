package com.corvanta.javahost;

import com.corvanta.avatar.PageEvent;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.Iterator;
import java.util.List;
import java.util.Map;

/**
 * The host's side of the channel, behind its Java classes: queues envelopes for the module, and prints what it sends
 * as JSON lines, as the C++ host does. Only the frames' thread uses it.
 */
public final class Console {
    private static final PrintStream OUT = new PrintStream(System.out, true, StandardCharsets.UTF_8);
    private static final List<PageEvent> queued = new ArrayList<>();
    /** What was printed after the last match. */
    private static final Deque<Object> unmatched = new ArrayDeque<>();
    private static boolean quitRequested;

    private Console() {
    }

    static void queue(String envelope) {
        queued.add(PageEvent.envelope(envelope));
    }

    /** Every queued event, or null when there is none. */
    public static PageEvent[] take() {
        return PageEvent.takeAll(queued);
    }

    /** One envelope from the module, printed as it stands. */
    public static void printEnvelope(String envelope) {
        OUT.println(envelope);
        unmatched.add(Json.parse(envelope));
    }

    /** A notification of the SDK client: {"event": name}, with {"value": flag} when it carries one. */
    public static void printEvent(String name, Boolean value) {
        print(value == null ? Json.object("event", name) : Json.object("event", name, "value", value));
    }

    static void print(Map<String, Object> line) {
        OUT.println(Json.dump(line));
        unmatched.add(line);
    }

    static void requestQuit() {
        quitRequested = true;
        printEvent("onQuitRequested", null);
    }

    static boolean quitRequested() {
        return quitRequested;
    }

    /** The first line later than the last match that has the keys and values of `pattern`, if any. */
    static Object takeMatch(Object pattern) {
        int skipped = 0;
        for (Iterator<Object> line = unmatched.iterator(); line.hasNext(); ++skipped) {
            Object candidate = line.next();
            if (Json.matches(candidate, pattern)) {
                for (int i = 0; i <= skipped; ++i)
                    unmatched.removeFirst();
                return candidate;
            }
        }
        return null;
    }

    /** Seconds as the C++ host writes them: 30, not 30.0. */
    static String seconds(double seconds) {
        return new BigDecimal(Double.toString(seconds)).stripTrailingZeros().toPlainString();
    }
}
