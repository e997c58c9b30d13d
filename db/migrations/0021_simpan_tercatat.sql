-- Writes that carry an identity the client chose once per user action. A request can reach the
-- database twice (the client's network layer sends it again when a connection closes before the
-- answer) or late (after the client gave up on it): a second arrival stores nothing new and
-- answers as the first did, and an identity the client asked about and found not applied is
-- closed, so its request stores nothing should it still arrive.

create schema if not exists private;
revoke all on schema private from public;

-- Identity-carrying writes other than the sales save (which keeps its own record): what each
-- answered (the answer a repeat gets), or that its client gave it up. hasil is null only inside
-- the write's own transaction.
create table private.simpan (
  id_simpan uuid primary key,
  id_usaha text not null references public.usaha (id_usaha) on delete cascade,
  jenis text not null,
  hasil jsonb,
  ditutup boolean not null default false,
  disimpan_pada timestamptz not null default now()
);
revoke all on table private.simpan from public;

-- Feedback and activity-log rows are inserted as they are, under an identity of the row's own.
alter table public.feedback add column id_kirim uuid;
create unique index feedback_id_kirim_key on public.feedback (id_kirim);
alter table public.log_aktivitas add column id_log uuid;
create unique index log_aktivitas_id_log_key on public.log_aktivitas (id_log);
