package com.corvanta.javahost;

import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;

/**
 * JSON as the host's lines need it: objects keep their keys' order, numbers keep the text they were written with, and
 * dump() writes the compact form that the C++ host writes. JSON's null is {@link #NULL}, so that a missing key and a
 * null value differ.
 */
final class Json {
    static final Object NULL = new Object() {
        @Override
        public String toString() {
            return "null";
        }
    };

    /** A number as it was written. Two numbers are equal when their values are. */
    static final class Number {
        final String text;
        final BigDecimal value;

        Number(String text) {
            this.text = text;
            this.value = new BigDecimal(text);
        }

        @Override
        public boolean equals(Object other) {
            return other instanceof Number && value.compareTo(((Number) other).value) == 0;
        }

        @Override
        public int hashCode() {
            return value.stripTrailingZeros().hashCode();
        }
    }

    private Json() {
    }

    static Map<String, Object> object(Object... keysAndValues) {
        Map<String, Object> object = new LinkedHashMap<>();
        for (int i = 0; i < keysAndValues.length; i += 2)
            object.put((String) keysAndValues[i], keysAndValues[i + 1]);
        return object;
    }

    static Object parse(String text) {
        Parser parser = new Parser(text);
        Object value = parser.value();
        parser.skipSpace();
        if (parser.at != text.length())
            throw parser.error("unexpected text after the value");
        return value;
    }

    static String dump(Object value) {
        StringBuilder out = new StringBuilder();
        write(out, value);
        return out.toString();
    }

    /** True when `value` has every key and value of `pattern`; nested objects of the pattern may leave keys out. */
    static boolean matches(Object value, Object pattern) {
        if (!(value instanceof Map) || !(pattern instanceof Map))
            return Objects.equals(value, pattern);
        Map<?, ?> object = (Map<?, ?>) value;
        for (Map.Entry<?, ?> wanted : ((Map<?, ?>) pattern).entrySet()) {
            if (!object.containsKey(wanted.getKey()) || !matches(object.get(wanted.getKey()), wanted.getValue()))
                return false;
        }
        return true;
    }

    /** The value at a JSON pointer such as "/body/avatarId", or null when there is none. */
    static Object at(Object value, String pointer) {
        if (pointer.isEmpty())
            return value;
        if (!pointer.startsWith("/"))
            throw new IllegalArgumentException("a JSON pointer starts with \"/\": " + pointer);
        for (String token : pointer.substring(1).split("/", -1)) {
            String key = token.replace("~1", "/").replace("~0", "~");
            if (value instanceof Map && ((Map<?, ?>) value).containsKey(key)) {
                value = ((Map<?, ?>) value).get(key);
            } else if (value instanceof List && key.matches("0|[1-9][0-9]{0,8}")
                    && Integer.parseInt(key) < ((List<?>) value).size()) {
                value = ((List<?>) value).get(Integer.parseInt(key));
            } else {
                return null;
            }
        }
        return value;
    }

    static String string(Map<String, Object> object, String key) {
        Object value = required(object, key);
        if (!(value instanceof String))
            throw new IllegalArgumentException("\"" + key + "\" is a string");
        return (String) value;
    }

    static double number(Map<String, Object> object, String key) {
        Object value = required(object, key);
        if (!(value instanceof Number))
            throw new IllegalArgumentException("\"" + key + "\" is a number");
        return ((Number) value).value.doubleValue();
    }

    static double number(Map<String, Object> object, String key, double otherwise) {
        return object.containsKey(key) ? number(object, key) : otherwise;
    }

    static boolean bool(Map<String, Object> object, String key) {
        Object value = required(object, key);
        if (!(value instanceof Boolean))
            throw new IllegalArgumentException("\"" + key + "\" is true or false");
        return (Boolean) value;
    }

    private static Object required(Map<String, Object> object, String key) {
        if (!object.containsKey(key))
            throw new IllegalArgumentException("the line has no \"" + key + "\"");
        return object.get(key);
    }

    private static void write(StringBuilder out, Object value) {
        if (value instanceof Map) {
            out.append('{');
            boolean first = true;
            for (Map.Entry<?, ?> entry : ((Map<?, ?>) value).entrySet()) {
                if (!first)
                    out.append(',');
                first = false;
                writeString(out, (String) entry.getKey());
                out.append(':');
                write(out, entry.getValue());
            }
            out.append('}');
        } else if (value instanceof List) {
            out.append('[');
            boolean first = true;
            for (Object item : (List<?>) value) {
                if (!first)
                    out.append(',');
                first = false;
                write(out, item);
            }
            out.append(']');
        } else if (value instanceof String) {
            writeString(out, (String) value);
        } else if (value instanceof Number) {
            out.append(((Number) value).text);
        } else if (value instanceof Boolean) {
            out.append(value.toString());
        } else if (value == NULL || value == null) {
            out.append("null");
        } else {
            throw new IllegalArgumentException("no JSON value: " + value);
        }
    }

    private static void writeString(StringBuilder out, String text) {
        out.append('"');
        for (int i = 0; i < text.length(); ++i) {
            char c = text.charAt(i);
            switch (c) {
            case '"' -> out.append("\\\"");
            case '\\' -> out.append("\\\\");
            case '\b' -> out.append("\\b");
            case '\f' -> out.append("\\f");
            case '\n' -> out.append("\\n");
            case '\r' -> out.append("\\r");
            case '\t' -> out.append("\\t");
            default -> {
                if (c < 0x20)
                    out.append(String.format("\\u%04x", (int) c));
                else
                    out.append(c);
            }
            }
        }
        out.append('"');
    }

    private static final class Parser {
        final String text;
        int at;
        int depth;

        Parser(String text) {
            this.text = text;
        }

        IllegalArgumentException error(String what) {
            return new IllegalArgumentException("JSON: " + what + " at column " + (at + 1));
        }

        void skipSpace() {
            while (at < text.length() && " \t\r\n".indexOf(text.charAt(at)) >= 0)
                ++at;
        }

        Object value() {
            skipSpace();
            if (at == text.length())
                throw error("a value is missing");
            char c = text.charAt(at);
            if (c == '{' || c == '[') {
                if (++depth > 512)
                    throw error("the value nests too deeply");
                Object nested = c == '{' ? object() : array();
                --depth;
                return nested;
            }
            if (c == '"')
                return string();
            if (text.startsWith("true", at)) {
                at += 4;
                return Boolean.TRUE;
            }
            if (text.startsWith("false", at)) {
                at += 5;
                return Boolean.FALSE;
            }
            if (text.startsWith("null", at)) {
                at += 4;
                return NULL;
            }
            return number();
        }

        Map<String, Object> object() {
            Map<String, Object> object = new LinkedHashMap<>();
            ++at;
            skipSpace();
            if (at < text.length() && text.charAt(at) == '}') {
                ++at;
                return object;
            }
            while (true) {
                skipSpace();
                if (at == text.length() || text.charAt(at) != '"')
                    throw error("a key is missing");
                String key = string();
                skipSpace();
                expect(':');
                object.put(key, value());
                skipSpace();
                if (at < text.length() && text.charAt(at) == ',') {
                    ++at;
                    continue;
                }
                expect('}');
                return object;
            }
        }

        List<Object> array() {
            List<Object> array = new ArrayList<>();
            ++at;
            skipSpace();
            if (at < text.length() && text.charAt(at) == ']') {
                ++at;
                return array;
            }
            while (true) {
                array.add(value());
                skipSpace();
                if (at < text.length() && text.charAt(at) == ',') {
                    ++at;
                    continue;
                }
                expect(']');
                return array;
            }
        }

        void expect(char wanted) {
            if (at == text.length() || text.charAt(at) != wanted)
                throw error("'" + wanted + "' is missing");
            ++at;
        }

        String string() {
            StringBuilder out = new StringBuilder();
            ++at;
            while (true) {
                if (at == text.length())
                    throw error("a string does not end");
                char c = text.charAt(at++);
                if (c == '"')
                    return out.toString();
                if (c < 0x20)
                    throw error("a control character in a string");
                if (c != '\\') {
                    out.append(c);
                    continue;
                }
                if (at == text.length())
                    throw error("a string does not end");
                char escaped = text.charAt(at++);
                switch (escaped) {
                case '"', '\\', '/' -> out.append(escaped);
                case 'b' -> out.append('\b');
                case 'f' -> out.append('\f');
                case 'n' -> out.append('\n');
                case 'r' -> out.append('\r');
                case 't' -> out.append('\t');
                case 'u' -> {
                    if (at + 4 > text.length() || !text.substring(at, at + 4).matches("[0-9a-fA-F]{4}"))
                        throw error("a \\u escape needs four hexadecimal digits");
                    out.append((char) Integer.parseInt(text.substring(at, at + 4), 16));
                    at += 4;
                }
                default -> throw error("an unknown escape");
                }
            }
        }

        Number number() {
            int start = at;
            if (at < text.length() && text.charAt(at) == '-')
                ++at;
            if (at < text.length() && text.charAt(at) == '0') {
                ++at;
            } else if (!digits()) {
                throw error("an unexpected character");
            }
            if (at < text.length() && text.charAt(at) == '.') {
                ++at;
                if (!digits())
                    throw error("a fraction needs digits");
            }
            if (at < text.length() && (text.charAt(at) == 'e' || text.charAt(at) == 'E')) {
                ++at;
                if (at < text.length() && (text.charAt(at) == '+' || text.charAt(at) == '-'))
                    ++at;
                if (!digits())
                    throw error("an exponent needs digits");
            }
            return new Number(text.substring(start, at));
        }

        boolean digits() {
            int start = at;
            while (at < text.length() && Character.isDigit(text.charAt(at)) && text.charAt(at) < 0x80)
                ++at;
            return at > start;
        }
    }
}
