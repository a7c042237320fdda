package com.corvanta.javahost;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/** Reads whole UTF-8 lines of the standard input on a thread of its own, so that the frames never wait for them. */
final class LineReader {
    private static final String END = new String("end of input");

    private final LinkedBlockingQueue<String> lines = new LinkedBlockingQueue<>();
    private boolean ended;

    LineReader(InputStream input) {
        Thread reader = new Thread(() -> {
            try (BufferedReader in = new BufferedReader(new InputStreamReader(input, StandardCharsets.UTF_8))) {
                for (String line; (line = in.readLine()) != null;)
                    lines.add(line);
            } catch (IOException error) {
                System.err.println("avatar-java-host: cannot read the input: " + error.getMessage());
            }
            lines.add(END);
        }, "input");
        reader.setDaemon(true);
        reader.start();
    }

    /** The next line, if one is complete within `patienceMillis`. */
    String next(long patienceMillis) throws InterruptedException {
        if (ended)
            return null;
        String line = patienceMillis > 0 ? lines.poll(patienceMillis, TimeUnit.MILLISECONDS) : lines.poll();
        if (line == END) {
            ended = true;
            return null;
        }
        return line;
    }

    /** True once the input has ended and every line has been handed out. */
    boolean atEnd() {
        return ended;
    }
}
