package com.corvanta.javahost;

import java.io.BufferedReader;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * Reads whole UTF-8 lines of the standard input on a thread of its own, so that the frames never wait for them. A file
 * is read at once instead: all of it is there from the start, as the C++ host's poll sees it, and a line must not
 * count as missing only because the reading thread has not had its turn on a busy machine.
 */
final class LineReader {
    private static final String END = new String("end of input");

    private final LinkedBlockingQueue<String> lines = new LinkedBlockingQueue<>();
    private boolean ended;

    LineReader(InputStream input, boolean isFile) {
        if (isFile) {
            readAll(input);
            return;
        }
        Thread reader = new Thread(() -> readAll(input), "input");
        reader.setDaemon(true);
        reader.start();
    }

    /** Whether the standard input is a file, which can be read to its end without waiting. */
    static boolean standardInputIsFile() {
        try {
            // A pipe or a terminal has no position.
            new FileInputStream(FileDescriptor.in).getChannel().position();
            return true;
        } catch (IOException error) {
            return false;
        }
    }

    private void readAll(InputStream input) {
        try (BufferedReader in = new BufferedReader(new InputStreamReader(input, StandardCharsets.UTF_8))) {
            for (String line; (line = in.readLine()) != null;)
                lines.add(line);
        } catch (IOException error) {
            System.err.println("avatar-java-host: cannot read the input: " + error.getMessage());
        }
        lines.add(END);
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
